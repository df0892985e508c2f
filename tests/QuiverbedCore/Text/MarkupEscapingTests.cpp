/*
 * Runs each text through both escaping functions in one of three contexts: text, attribute value
 * or comment. The two agree on ampersands, angle brackets and quotes, and differ on what XML
 * cannot hold: the markup form passes control characters and ill-formed bytes through, the XML
 * form puts U+FFFD in their place.
 */
#include "QuiverbedCore/Text/MarkupEscaping.h"

#include <gtest/gtest.h>

#include <string>

namespace quiverbed {
namespace {

TEST(MarkupEscaping, Table) {
    using enum MarkupContext;
    struct Case {
        const char* name;
        std::string text;
        MarkupContext context;
        std::string markup;  // appendEscapedMarkup
        std::string xml;     // appendEscapedXML
    };
    const std::string replacement = "\xEF\xBF\xBD";
    // Literals are split after escapes such as \x01 because a following b or c would be read as
    // another hex digit. Text with a NUL inside needs its length spelled out, 7 in that row, or it
    // would end at the NUL.
    const Case cases[] = {
        {"plain text", "caf\xC3\xA9 \xE2\x86\x92 ok", text, "caf\xC3\xA9 \xE2\x86\x92 ok", "caf\xC3\xA9 \xE2\x86\x92 ok"},
        {"markup characters in text", "a & b < c > d", text, "a &amp; b &lt; c &gt; d", "a &amp; b &lt; c &gt; d"},
        {"quotes stay in text", "say \"hi\" 'there'", text, "say \"hi\" 'there'", "say \"hi\" 'there'"},
        {"quotes in an attribute value", "a \"b\" & 'c'", attributeValue, "a &quot;b&quot; &amp; 'c'",
         "a &quot;b&quot; &amp; 'c'"},
        {"a reference is escaped again", "&amp;", text, "&amp;amp;", "&amp;amp;"},
        {"markup stays literal in a comment", "<b>&\"</b>", comment, "<b>&\"</b>", "<b>&\"</b>"},
        {"tab, line feed and carriage return", "a\tb\nc\rd", text, "a\tb\nc\rd", "a\tb\nc\rd"},
        {"other C0 controls", std::string("a\x01" "b\x1F" "c\0d", 7), text, std::string("a\x01" "b\x1F" "c\0d", 7),
         "a" + replacement + "b" + replacement + "c" + replacement + "d"},
        {"U+FFFE and U+FFFF", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF", attributeValue, "a\xEF\xBF\xBE" "b\xEF\xBF\xBF",
         "a" + replacement + "b" + replacement},
        {"U+FFFD and U+FEFF stay", "\xEF\xBF\xBD\xEF\xBB\xBF", text, "\xEF\xBF\xBD\xEF\xBB\xBF",
         "\xEF\xBF\xBD\xEF\xBB\xBF"},
        {"a control in a comment", "x\x02y", comment, "x\x02y", "x" + replacement + "y"},
        {"invalid UTF-8", "a\xC3(b\xFF", text, "a\xC3(b\xFF", "a" + replacement + "(b" + replacement},
        {"empty", "", attributeValue, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts with a bare "<" to show that the functions append and leave what is
        // already there unescaped.
        std::string markup = "<";
        appendEscapedMarkup(markup, c.text, c.context);
        EXPECT_EQ(markup, "<" + c.markup);
        std::string xml = "<";
        appendEscapedXML(xml, c.text, c.context);
        EXPECT_EQ(xml, "<" + c.xml);
    }
}

}  // namespace
}  // namespace quiverbed

/*
 * Checks that the tokenizer turns raw HTML text into the right sequence of tokens. Most tests
 * drain the input through a helper that writes each token as a short string, so that a whole
 * sequence can be compared at once. Others call next() step by step, because the caller steers the
 * tokenizer between tokens: it switches the content model, names the last start tag or allows
 * CDATA, and the following call must respect that. The remaining tests cover newline handling,
 * duplicate attributes, character references, the parse error count and very large inputs.
 */
#include "QuiverbedCore/HTML/HTMLTokenizer.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuiverbedCore/HTML/NamedCharacterReferences.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace HTMLTokenizerTests {

using Type = HTMLToken::Type;

// Tokens in a compact text form: "#text", "<name a=v/>", "</name>", "<!--text-->", "!doctype name".
std::string describe(const HTMLToken& token) {
    switch (token.type) {
        case Type::characters: return "#" + token.data;
        case Type::startTag: {
            std::string out = "<" + token.name;
            for (const auto& attribute : token.attributes) out += " " + attribute.name + "=" + attribute.value;
            return out + (token.selfClosing ? "/>" : ">");
        }
        case Type::endTag: return "</" + token.name + ">";
        case Type::comment: return "<!--" + token.data + "-->";
        case Type::doctype: return "!doctype " + token.name;
        case Type::endOfFile: return "EOF";
    }
    return "";
}

// Each token is turned into a string before the next call, so nothing here depends on how long the
// returned reference stays valid. The closing "EOF" entry is part of the result and has to be in
// the expected lists.
std::vector<std::string> tokens(std::string_view input) {
    HTMLTokenizer tokenizer(input);
    std::vector<std::string> out;
    for (;;) {
        const HTMLToken& token = tokenizer.next();
        out.push_back(describe(token));
        if (token.type == Type::endOfFile) return out;
    }
}

using Tokens = std::vector<std::string>;

TEST(HTMLTokenizer, CharactersComeAsOneRunBeforeTheTokenThatEndsThem) {
    // The length is given because the input holds a NUL, at which a plain C string would end. The
    // 27 bytes include the final d.
    HTMLTokenizer tokenizer(std::string_view("a&amp;b\0c&#x41;<p class=x>d", 27));
    const HTMLToken& text = tokenizer.next();
    EXPECT_EQ(text.type, Type::characters);
    EXPECT_EQ(text.data, std::string("a&b\0cA", 6));
    const HTMLToken& tag = tokenizer.next();
    // The text is handed out first while the tag waits; it must not have been overwritten meanwhile.
    EXPECT_EQ(describe(tag), "<p class=x>");
    EXPECT_EQ(describe(tokenizer.next()), "#d");
    EXPECT_EQ(tokenizer.next().type, Type::endOfFile);
    // Asking again after the end is allowed and gives the end again.
    EXPECT_EQ(tokenizer.next().type, Type::endOfFile);

    HTMLTokenizer empty{std::string_view{}};
    EXPECT_EQ(empty.next().type, Type::endOfFile);
    EXPECT_EQ(empty.parseErrorCount(), 0u);
}

TEST(HTMLTokenizer, TokensCarryNothingOfTheTokenBefore) {
    HTMLTokenizer tokenizer("<!DOCTYPE html SYSTEM 'x'><!--note--></a><b c=d/><!---->");
    // Each token here fills different fields: the doctype a system identifier, the comment its
    // data, the start tag its attributes. The tokens after them must show those fields empty
    // again.
    EXPECT_EQ(tokenizer.next().type, Type::doctype);
    EXPECT_EQ(tokenizer.next().data, "note");
    const HTMLToken& end = tokenizer.next();
    EXPECT_EQ(end.type, Type::endTag);
    EXPECT_TRUE(end.data.empty());
    EXPECT_FALSE(end.systemIdentifier.has_value());
    EXPECT_EQ(tokenizer.next().attributes.size(), 1u);
    const HTMLToken& comment = tokenizer.next();
    EXPECT_EQ(comment.type, Type::comment);
    EXPECT_TRUE(comment.name.empty());
    EXPECT_TRUE(comment.attributes.empty());
    EXPECT_FALSE(comment.selfClosing);
}

TEST(HTMLTokenizer, NewlinesAreNormalisedWhereverTheyStand) {
    struct Case {
        std::string input;
        Tokens expected;
    };
    // A CR LF pair counts as one newline and a lone CR as one too: CR, CR LF, LF, CR in the second
    // row gives four. In the last row the newline splits the two dashes, so no proper comment
    // opens; the input becomes a bogus comment with the data "-", newline, "-".
    const std::vector<Case> cases = {
        {"a\r\nb\rc\r", {"#a\nb\nc\n", "EOF"}},
        {"\r\r\n\n\r", {"#\n\n\n\n", "EOF"}},
        // A CR right before a character reference, a tag and the end of a run.
        {"a\r&amp;\r\n<b>\r", {"#a\n&\n", "<b>", "#\n", "EOF"}},
        {"<a\r\nb\rc='1\r\n2'\rd=e\r\nf>", {"<a b= c=1\n2 d=e f=>", "EOF"}},
        {"<!--x\r\ny\r-->", {"<!--x\ny\n-->", "EOF"}},
        {"<!-\r\n->", {"<!---\n--->", "EOF"}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(tokens(test.input), test.expected) << test.input;
    }
}

TEST(HTMLTokenizer, DuplicateAttributesAreDroppedFirstOneWins) {
    // Names are lowercased before they are compared, so HREF and href collide, as do b and B. The
    // first value stays and so does its place in the order.
    EXPECT_EQ(tokens("<a HREF=1 b=2 href=3 B=4 c>"), (Tokens{"<a href=1 b=2 c=>", "EOF"}));
    // Past a few attributes the test goes through a hash index; duplicates of the first, a middle and the last
    // attribute must still be found, and the token after must start clean.
    std::string many = "<x";
    std::string expected = "<x";
    for (int i = 0; i < 300; ++i) {
        many += " n" + std::to_string(i) + "=" + std::to_string(i);
        expected += " n" + std::to_string(i) + "=" + std::to_string(i);
    }
    // The duplicates vanish while n300, which is new, is kept. The second tag repeats n0 to show
    // that names seen in the first tag no longer count.
    many += " n0=dup n150=dup N299=dup n300=new><y n0=again>";
    expected += " n300=new>";
    EXPECT_EQ(tokens(many), (Tokens{expected, "<y n0=again>", "EOF"}));
}

TEST(HTMLTokenizer, NamedReferencesUseTheLongestKnownName) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // "&notit;" matches no name as a whole, so the longest known start, "not", is decoded and
    // "it;" remains as text. "&notin;" is a name itself and must win over "not". Without any match
    // the characters come through unchanged.
    const std::vector<Case> cases = {
        {"&notit;", "\xC2\xACit;"},
        {"&notin;", "\xE2\x88\x89"},
        {"&not", "\xC2\xAC"},
        {"&amp", "&"},
        {"&ampx", "&x"},
        {"&xyz;", "&xyz;"},
        {"&", "&"},
        {"&#", "&#"},
        {"&#x;", "&#x;"},
        {"&#X41", "A"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(tokens(test.input), (Tokens{"#" + test.expected, "EOF"})) << test.input;
    }
    // In an attribute value a legacy name followed by "=" or a letter stays text (query strings).
    EXPECT_EQ(tokens("<a b='?x=1&copy=2&copyx&copy;&copy'>"),
              (Tokens{"<a b=?x=1&copy=2&copyx\xC2\xA9\xC2\xA9>", "EOF"}));
}

TEST(HTMLTokenizer, NamedReferenceLookupFindsEveryName) {
    const auto table = namedCharacterReferences();
    ASSERT_EQ(table.size(), 2231u);
    for (const auto& reference : table) {
        // No name contains "=", so the added text can't lengthen a match. It shows that the lookup
        // finds a name at the start of longer input, including the names that have no semicolon.
        const auto* found = longestNamedCharacterReference(std::string(reference.name) + "=rest");
        ASSERT_NE(found, nullptr) << reference.name;
        EXPECT_EQ(found->name, reference.name);
    }
    EXPECT_EQ(longestNamedCharacterReference("zzz"), nullptr);
    EXPECT_EQ(longestNamedCharacterReference(""), nullptr);
}

TEST(HTMLTokenizer, NumericReferencesAlwaysGiveOneValidScalar) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // 0x80 and 0x9F are mapped through windows-1252, to the euro sign and to Y with diaeresis,
    // while 0x81 has no mapping and stays. Zero, surrogates and values past U+10FFFF become
    // U+FFFD. 4294967361 is 2^32 + 65, the decimal twin of the row above it. "&#13;" stays a CR,
    // because newlines are normalised in the input and not in decoded references.
    const std::vector<Case> cases = {
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#x80;", "\xE2\x82\xAC"},
        {"&#x81;", "\xC2\x81"},
        {"&#x9F;", "\xC5\xB8"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#x100000041;", "\xEF\xBF\xBD"},  // 2^32 + 0x41: no wrapping round to "A"
        {"&#4294967361;", "\xEF\xBF\xBD"},
        {"&#" + std::string(10000, '9') + ";", "\xEF\xBF\xBD"},
        {"&#13;", "\r"},
        {"&#65x", "Ax"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(tokens(test.input), (Tokens{"#" + test.expected, "EOF"})) << test.input;
    }
    // Every number up to and past the last code point, in one run of text.
    std::string input;
    std::size_t references = 0;
    // The longest reference, "&#x110010;", takes 10 characters and the terminator, so 16 bytes are
    // enough.
    char reference[16];
    for (unsigned code = 0; code <= 0x110010; ++code, ++references) {
        std::snprintf(reference, sizeof reference, "&#x%X;", code);
        input += reference;
    }
    HTMLTokenizer tokenizer(input);
    const HTMLToken& text = tokenizer.next();
    EXPECT_TRUE(isValidUTF8(text.data));
    // The loop writes 0x110011 references, and equal counts show that none of them vanished or
    // became two scalars.
    EXPECT_EQ(toScalars(text.data).size(), references);
    EXPECT_EQ(tokenizer.next().type, Type::endOfFile);
}

TEST(HTMLTokenizer, TextContentModelsEndOnlyAtTheMatchingEndTag) {
    HTMLTokenizer tokenizer("<title>a</b></titlex></title\n x=1>c<textarea>&lt;</TEXTAREA/>");
    EXPECT_EQ(describe(tokenizer.next()), "<title>");
    // The switch has to come after the start tag is returned and before the next call; otherwise
    // "</b>" would be read as a tag. In this state only an end tag with the name of the last start
    // tag ends the text, so "</titlex>" is text as well.
    tokenizer.switchTo(HTMLTokenizer::State::rcdata);
    EXPECT_EQ(describe(tokenizer.next()), "#a</b></titlex>");
    const HTMLToken& end = tokenizer.next();
    EXPECT_EQ(describe(end), "</title>");
    // The newline after the name still ends it, and x=1 is kept on the end tag.
    EXPECT_EQ(end.attributes.size(), 1u);
    // The matching end tag also brings back normal tokenizing, so "<textarea>" is a tag again
    // without another switch.
    EXPECT_EQ(describe(tokenizer.next()), "#c");
    EXPECT_EQ(describe(tokenizer.next()), "<textarea>");
    tokenizer.switchTo(HTMLTokenizer::State::rcdata);
    // References are decoded in this state, and the end tag matches in spite of its capitals and
    // the slash.
    EXPECT_EQ(describe(tokenizer.next()), "#<");
    EXPECT_EQ(describe(tokenizer.next()), "</textarea>");
    EXPECT_EQ(tokenizer.next().type, Type::endOfFile);

    HTMLTokenizer script("var a = '</scrip' + '<!--<script>'; </script></script>");
    script.switchTo(HTMLTokenizer::State::scriptData);
    // No start tag comes from this input, so the name that an end tag has to match must be set by
    // hand.
    script.setLastStartTagName("script");
    // Inside "<!--<script>" the first end tag is text (double escaped); the second one ends the script.
    EXPECT_EQ(describe(script.next()), "#var a = '</scrip' + '<!--<script>'; </script>");
    EXPECT_EQ(describe(script.next()), "</script>");
}

TEST(HTMLTokenizer, CDATAFollowsTheFlagAsItStandsAfterTheTextBefore) {
    {
        HTMLTokenizer tokenizer("<svg>x<![CDATA[<y>]]>z");
        EXPECT_EQ(describe(tokenizer.next()), "<svg>");
        tokenizer.setAllowCDATA(true);
        EXPECT_EQ(describe(tokenizer.next()), "#x");
        // The section's content is plain text and joins the z behind it in one run; its "<y>" is
        // no tag.
        EXPECT_EQ(describe(tokenizer.next()), "#<y>z");
        EXPECT_EQ(tokenizer.next().type, Type::endOfFile);
    }
    {
        // The tree builder learns from the text that the current node changed, and says so before the section.
        HTMLTokenizer tokenizer("<svg>x<![CDATA[<y>]]>z");
        EXPECT_EQ(describe(tokenizer.next()), "<svg>");
        tokenizer.setAllowCDATA(true);
        EXPECT_EQ(describe(tokenizer.next()), "#x");
        // The flag changes after x was returned, so the tokenizer may not decide about "<![CDATA["
        // while it ends that run. With the flag off the section is a bogus comment that stops at
        // the first ">", which leaves "]]>z" as text.
        tokenizer.setAllowCDATA(false);
        EXPECT_EQ(describe(tokenizer.next()), "<!--[CDATA[<y-->");
        EXPECT_EQ(describe(tokenizer.next()), "#]]>z");
    }
}

TEST(HTMLTokenizer, ParseErrorsCountTokenizerAndInputStreamErrors) {
    struct Case {
        std::string input;
        std::size_t errors;
    };
    // The first control row splits its literal because b would otherwise be read as part of the
    // hex escape. In the row with three references, the errors are the null reference, the control
    // reference and the missing semicolon after "&not". The last rows count a duplicate attribute,
    // an unclosed comment and an attribute on an end tag.
    const std::vector<Case> cases = {
        {"<!doctype html><p class=a>text</p>", 0},
        {"a\x01" "b\x7F", 2},                      // controls in the input stream
        {"\xC2\x80\xEF\xB7\x90\xF4\x8F\xBF\xBF", 3},  // U+0080, U+FDD0, U+10FFFF
        {"\xC2\xA0\xEF\xBB\xBF", 0},                // no-break space and byte order mark are fine
        {"<a b b>", 1},
        {"&#0;&#x80;&notit;", 3},
        {"<!--", 1},
        {"</a b>", 1},
    };
    for (const auto& test : cases) {
        HTMLTokenizer tokenizer(test.input);
        // The count is read only after the end token, because some errors, such as the unclosed
        // comment, show up only there.
        while (tokenizer.next().type != Type::endOfFile) {
        }
        EXPECT_EQ(tokenizer.parseErrorCount(), test.errors) << test.input;
    }
}

TEST(HTMLTokenizer, LargeInputsComeOutWhole) {
    std::string tag = "<div";
    for (int i = 0; i < 100000; ++i) tag += " a" + std::to_string(i) + "=v";
    tag += ">";
    HTMLTokenizer attributes(tag);
    const HTMLToken& div = attributes.next();
    ASSERT_EQ(div.attributes.size(), 100000u);
    EXPECT_EQ(div.attributes.back().name, "a99999");

    // "&notin" has no semicolon here, and that name requires one, so it decodes as "&not" followed
    // by "in". This happens at each joint between two units and again at the end of the input.
    const std::string unit = "&amp;&lt;&#x263A;&notin";
    const std::string decoded = "&<\xE2\x98\xBA\xC2\xACin";
    std::string references;
    std::string expected;
    // Runs until the input holds at least 2 MiB, all of which must come back as a single text
    // token.
    while (references.size() < 2 * 1024 * 1024) {
        references += unit;
        expected += decoded;
    }
    HTMLTokenizer text(references);
    EXPECT_EQ(text.next().data, expected);
    EXPECT_EQ(text.next().type, Type::endOfFile);
}

}  // namespace HTMLTokenizerTests
}  // namespace quiverbed

/*
 * Checks what StructuredDataExtractor collects from a parsed page: a block for each JSON-LD
 * script, an occurrence for each element that carries microdata or RDFa attributes, and a warning
 * for each script that is not valid JSON. Tests mostly write a small piece of HTML, parse it with
 * the real parser and compare the extraction with the document's own nodes. Where ids or evidence
 * matter, the document is kept in a variable so both sides can be compared. Parsed JSON is
 * compared as its tagged text form, which shows number and key handling in a failure.
 */
#include "QuiverbedCore/Extract/StructuredDataExtractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace StructuredDataExtractorTests {

// The block and its warning carry this same sentence. It is written out again in kInvalidSyntax,
// so the two constants have to change together.
constexpr std::string_view kInvalidMessage = "JSON-LD script content is not valid JSON.";

ParsedDocument parse(const std::string& html) {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), "https://example.com/page");
}

// The parsed document is a temporary that is gone when this returns. The extraction must therefore
// own its texts and attributes; one that pointed into the document would dangle in the tests that
// use this helper.
StructuredDataExtraction extract(const std::string& html) { return StructuredDataExtractor::extract(parse(html)); }

// Inserts the content as it stands. HTML reads script content as raw text, so quotes and angle
// brackets need no escaping, but a closing script tag inside the content would end it early.
std::string jsonLD(const std::string& content) {
    return "<script type=\"application/ld+json\">" + content + "</script>";
}

// The block's syntax in its tagged JSON form, readable in a failure.
std::string syntax(const StructuredDataBlock& block) { return writeJSON(encodeJSON(block.syntax), false); }

// The result is compared as text, so the argument must match the writer's output to the letter: no
// spaces, and object keys in sorted order.
std::string validSyntax(const std::string& taggedValue) { return R"({"valid":{"_0":)" + taggedValue + "}}"; }

const std::string kInvalidSyntax = R"({"invalid":{"message":"JSON-LD script content is not valid JSON."}})";

// Returns a reference into the document, which must outlive it, so do not pass a temporary. A
// missing element throws and fails the test with the name, instead of leaving a null pointer to be
// followed.
const ParsedNode& firstElement(const ParsedDocument& document, std::string_view name) {
    for (const auto& node : document.nodes) {
        if (node.isElement(name)) return node;
    }
    throw std::runtime_error("no element named " + std::string(name));
}

TEST(StructuredDataExtractor, ScriptTypeNamesJSONLD) {
    // The type field is pasted straight after "<script", so it starts with a space and can also
    // leave the attribute out or spell it differently.
    struct Case {
        std::string type;  // the whole attribute, or none
        bool isJSONLD;
    };
    const Case cases[] = {
        {" type=\"application/ld+json\"", true},
        {" type=\" APPLICATION/LD+JSON \n\"", true},
        {" type=\"application/ld+json; charset=utf-8\"", true},
        {" type=\"application/ld+json;whatever=text/javascript\"", true},
        {" type=\";application/ld+json\"", true},
        {" type=\";; application/ld+json ;\"", true},
        {" type=\"\u00A0application/ld+json\u2003\"", true},  // Unicode white space is trimmed
        {" TYPE=\"application/ld+json\"", true},
        {"", false},
        {" type=\"application/json\"", false},
        {" type=\"application/ld+json5\"", false},
        {" type=\"application/ld+json+x; charset=utf-8\"", false},
        {" type=\"application/ ld+json\"", false},
        {" type=\"text/javascript\"", false},
        {" type=\"\"", false},
        {" type=\"   \"", false},
        {" type=\";\"", false},
        {" type=\" ; ; \"", false},
        {" type", false},
    };
    for (const auto& c : cases) {
        // The content is always the valid "{}", so the block count depends on the type alone.
        const auto extraction = extract("<script" + c.type + ">{}</script>");
        EXPECT_EQ(extraction.blocks.size(), c.isJSONLD ? 1u : 0u) << c.type;
    }
}

TEST(StructuredDataExtractor, ValidBlockHoldsTheParsedValueAndTheRawText) {
    // The line breaks and indentation are there to show that rawJSON keeps the text unchanged,
    // while the parsed value drops them.
    const std::string raw = "\n  {\"@context\": \"https://schema.org\", \"@type\": \"Product\",\n"
                            "   \"offers\": [{\"price\": 1.0, \"n\": 1, \"ok\": true, \"none\": null}]}\n";
    const auto document = parse("<head>" + jsonLD(raw) + "</head>");
    const auto extraction = StructuredDataExtractor::extract(document);
    ASSERT_EQ(extraction.blocks.size(), 1u);
    const auto& block = extraction.blocks[0];
    const auto& script = firstElement(document, "script");
    // A block takes its id and its evidence from the script element, which lets a reader go from
    // the block back to the place in the page.
    EXPECT_EQ(block.id, script.id);
    EXPECT_EQ(block.rawJSON, raw);
    EXPECT_EQ(block.evidence, script.evidence());
    // The price 1.0 and the count 1 both come out as "1", so the way a number was written survives
    // in the raw text but not in the value. The inner keys stand in the order n, none, ok, price,
    // not as in the source.
    EXPECT_EQ(syntax(block),
              validSyntax(R"({"object":{"_0":{"@context":{"string":{"_0":"https://schema.org"}},)"
                          R"("@type":{"string":{"_0":"Product"}},"offers":{"array":{"_0":[{"object":{"_0":{)"
                          R"("n":{"number":{"_0":"1"}},"none":{"null":{}},"ok":{"bool":{"_0":true}},)"
                          R"("price":{"number":{"_0":"1"}}}}}]}}}}})"));
    EXPECT_TRUE(extraction.diagnostics.empty());
}

TEST(StructuredDataExtractor, BareTopLevelValuesAreValid) {
    struct Case {
        std::string content;
        std::string tagged;
    };
    // JSON allows any value at the top level, not just objects and arrays. In " -1.50e1 " the
    // outer spaces are ignored and -1.50 times ten is written as -15.
    const Case cases[] = {
        {"42", R"({"number":{"_0":"42"}})"},
        {" -1.50e1 ", R"({"number":{"_0":"-15"}})"},
        {"\"text\"", R"({"string":{"_0":"text"}})"},
        {"true", R"({"bool":{"_0":true}})"},
        {"null", R"({"null":{}})"},
        {"[]", R"({"array":{"_0":[]}})"},
    };
    for (const auto& c : cases) {
        const auto extraction = extract(jsonLD(c.content));
        ASSERT_EQ(extraction.blocks.size(), 1u) << c.content;
        EXPECT_EQ(syntax(extraction.blocks[0]), validSyntax(c.tagged)) << c.content;
        EXPECT_TRUE(extraction.diagnostics.empty()) << c.content;
    }
}

TEST(StructuredDataExtractor, UnreadableContentGivesAnInvalidBlockAndAWarning) {
    // Covers no content, white space alone, a value wrapped in an HTML comment (which is not
    // stripped), a trailing comma, two values in a row, a text that breaks off, and single quotes.
    // The reader makes no attempt to repair any of them.
    const std::string cases[] = {
        "",
        "   \n",
        "<!-- {\"@type\": \"Thing\"} -->",
        "{\"@type\": \"Thing\",}",
        "{} {}",
        "{\"@type\": \"Th",
        "{'@type': 'Thing'}",
    };
    for (const auto& content : cases) {
        // The document is kept because the expected evidence is read from its script element.
        const auto document = parse(jsonLD(content));
        const auto extraction = StructuredDataExtractor::extract(document);
        ASSERT_EQ(extraction.blocks.size(), 1u) << content;
        const auto& block = extraction.blocks[0];
        const auto evidence = firstElement(document, "script").evidence();
        // The unreadable text stays in the block, so it can still be shown to someone who wants to
        // see what is wrong.
        EXPECT_EQ(block.rawJSON, content);
        EXPECT_EQ(block.syntax,
                  StructuredDataBlock::Syntax{StructuredDataBlock::Syntax::Invalid{std::string(kInvalidMessage)}});
        // The check before this one compares the value, this one its encoded form, which pins down
        // the JSON that stored snapshots would contain.
        EXPECT_EQ(syntax(block), kInvalidSyntax);
        ASSERT_EQ(extraction.diagnostics.size(), 1u) << content;
        EXPECT_EQ(extraction.diagnostics[0],
                  (Diagnostic{"schema.jsonld.invalid-json", Diagnostic::Severity::warning, std::string(kInvalidMessage),
                              {evidence}}));
    }
}

// The src address is not followed: the block is judged by the text inside the element, which is
// empty and so not valid JSON.
TEST(StructuredDataExtractor, ExternalScriptWithoutContentIsInvalid) {
    const auto extraction = extract("<script type=\"application/ld+json\" src=\"/data.jsonld\"></script>");
    ASSERT_EQ(extraction.blocks.size(), 1u);
    EXPECT_EQ(extraction.blocks[0].rawJSON, "");
    EXPECT_EQ(syntax(extraction.blocks[0]), kInvalidSyntax);
    EXPECT_EQ(extraction.diagnostics.size(), 1u);
}

TEST(StructuredDataExtractor, NestingBeyondTheReadersDepthIsInvalid) {
    // Builds balanced brackets, so depth 2 gives "[[]]". The text is correct JSON at any depth,
    // and a refusal can come only from the depth limit.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const auto deepest = extract(jsonLD(nested(512)));
    ASSERT_EQ(deepest.blocks.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<StructuredDataBlock::Syntax::Valid>(deepest.blocks[0].syntax.value));
    EXPECT_TRUE(deepest.diagnostics.empty());

    // 512 levels are read and 513 are not. One level too many is treated like any other unreadable
    // content, with an invalid block and one warning, and does not end the extraction with an
    // exception.
    const auto tooDeep = extract(jsonLD(nested(513)));
    ASSERT_EQ(tooDeep.blocks.size(), 1u);
    EXPECT_EQ(syntax(tooDeep.blocks[0]), kInvalidSyntax);
    EXPECT_EQ(tooDeep.diagnostics.size(), 1u);
}

TEST(StructuredDataExtractor, BlocksAndDiagnosticsFollowDocumentOrder) {
    // The invalid block comes first and the valid one second, so the order of blocks cannot be
    // confused with sorting by validity, and a bad script does not keep later ones from being
    // read.
    const auto document = parse("<head>" + jsonLD("{,}") + "</head><body><p>x</p>" + jsonLD("{\"a\": 1}") + "</body>");
    const auto extraction = StructuredDataExtractor::extract(document);
    ASSERT_EQ(extraction.blocks.size(), 2u);
    std::vector<const ParsedNode*> scripts;
    for (const auto& node : document.nodes) {
        if (node.isElement("script")) scripts.push_back(&node);
    }
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(extraction.blocks[0].id, scripts[0]->id);
    EXPECT_EQ(syntax(extraction.blocks[0]), kInvalidSyntax);
    EXPECT_EQ(extraction.blocks[1].id, scripts[1]->id);
    EXPECT_EQ(syntax(extraction.blocks[1]), validSyntax(R"({"object":{"_0":{"a":{"number":{"_0":"1"}}}}})"));
    // There is one diagnostic for two blocks, so an index in one list is no index in the other.
    // The evidence is what links the warning to its script.
    ASSERT_EQ(extraction.diagnostics.size(), 1u);
    EXPECT_EQ(extraction.diagnostics[0].evidence, std::vector<EvidenceReference>{scripts[0]->evidence()});
}

// HTML keeps the content of a template apart from the document tree, so neither the script nor the
// itemprop inside is found. The template element itself is in the tree, and its own two attributes
// count.
TEST(StructuredDataExtractor, TemplateContentIsNotSeenButTheTemplateIs) {
    const auto document = parse("<template itemscope property=\"p\">" + jsonLD("{}") +
                                "<div itemprop=\"name\">x</div></template>");
    const auto extraction = StructuredDataExtractor::extract(document);
    EXPECT_TRUE(extraction.blocks.empty());
    const auto& templateElement = firstElement(document, "template");
    ASSERT_EQ(extraction.formats.size(), 2u);
    EXPECT_EQ(extraction.formats[0].format, SchemaFormatOccurrence::Format::microdata);
    EXPECT_EQ(extraction.formats[0].evidence, templateElement.evidence());
    EXPECT_EQ(extraction.formats[1].format, SchemaFormatOccurrence::Format::rdfa);
    EXPECT_EQ(extraction.formats[1].evidence, templateElement.evidence());
}

TEST(StructuredDataExtractor, CarriersOfMicrodataAndRDFa) {
    struct Case {
        std::string element;
        std::vector<std::string> formats;
    };
    // It is the presence of an attribute that counts, so itemscope and inlist work without a
    // value. Names must match in full, which rules out data-itemscope, and a class value is not
    // looked at. Attributes that plain HTML uses as well, such as rel, href, content and src, do
    // not make a carrier. With both kinds on one element, microdata comes first whatever order the
    // attributes are in.
    const Case cases[] = {
        {"<div itemscope>", {"microdata"}},
        {"<div itemscope=\"\">", {"microdata"}},
        {"<span itemprop=\"name\">", {"microdata"}},
        {"<div itemtype=\"https://schema.org/Thing\">", {"microdata"}},
        {"<div itemid=\"urn:x\">", {"microdata"}},
        {"<div itemref=\"a b\">", {"microdata"}},
        {"<div ITEMPROP=\"name\">", {"microdata"}},
        {"<div vocab=\"https://schema.org/\">", {"rdfa"}},
        {"<div typeof=\"Person\">", {"rdfa"}},
        {"<span property=\"name\">", {"rdfa"}},
        {"<div resource=\"#me\">", {"rdfa"}},
        {"<div about=\"#me\">", {"rdfa"}},
        {"<div prefix=\"og: https://ogp.me/ns#\">", {"rdfa"}},
        {"<span datatype=\"xsd:date\">", {"rdfa"}},
        {"<span inlist>", {"rdfa"}},
        {"<meta property=\"og:title\" content=\"T\">", {"rdfa"}},
        {"<div itemscope property=\"p\">", {"microdata", "rdfa"}},
        {"<div property=\"p\" itemscope>", {"microdata", "rdfa"}},
        {"<a rel=\"license\" href=\"/l\" rev=\"x\">", {}},
        {"<meta content=\"x\">", {}},
        {"<img src=\"/i.png\">", {}},
        {"<div data-itemscope class=\"itemprop\">", {}},
    };
    for (const auto& c : cases) {
        const auto document = parse("<body>" + c.element + "</body>");
        const auto extraction = StructuredDataExtractor::extract(document);
        std::vector<std::string> formats;
        for (const auto& occurrence : extraction.formats) formats.emplace_back(toString(occurrence.format));
        EXPECT_EQ(formats, c.formats) << c.element;
        // Every occurrence carries all of the carrier's attributes as parsed, and points at it.
        for (const auto& occurrence : extraction.formats) {
            const ParsedNode* carrier = nullptr;
            for (const auto& node : document.nodes) {
                if (node.evidence() == occurrence.evidence) carrier = &node;
            }
            // Must be an ASSERT, as the next line follows the pointer.
            ASSERT_NE(carrier, nullptr) << c.element;
            EXPECT_EQ(occurrence.attributes, ownedAttributes(carrier->attributes)) << c.element;
        }
    }
}

// The HTML parser lower-cases attribute names itself; a document from elsewhere may not.
TEST(StructuredDataExtractor, AttributeNamesAreLowerCasedBeforeTheTest) {
    // The nodes are built by hand because a parsed page could not contain upper-case attribute
    // names.
    ParsedNode root{"n0", std::nullopt, {}, ParsedNode::Kind::document, "#document", {}, std::nullopt, std::nullopt};
    // Holds the copied attributes that the element refers to. It is declared before the element
    // and the document, so it is destroyed after them.
    ParsedNodeStorage texts;
    const std::vector<HTMLAttribute> attributes{{"ItemProp", "name"}, {"TYPEOF", "Thing"}};
    ParsedNode element{"n1", "n0", {0}, ParsedNode::Kind::element, "DIV", texts.copyAttributes(attributes),
                       std::nullopt, std::nullopt};
    const ParsedDocument document{SourceCapture::fromHTML(""), "https://example.com/", {root, element},
                                  DocumentURLResolver("https://example.com/", std::nullopt), {}};
    const auto extraction = StructuredDataExtractor::extract(document);
    ASSERT_EQ(extraction.formats.size(), 2u);
    // Lower-casing serves the comparison alone: the occurrence keeps the names as they were given,
    // "ItemProp" and "TYPEOF", and lists both attributes under each format.
    EXPECT_EQ(extraction.formats[0], (SchemaFormatOccurrence{SchemaFormatOccurrence::Format::microdata, attributes,
                                                             element.evidence()}));
    EXPECT_EQ(extraction.formats[1],
              (SchemaFormatOccurrence{SchemaFormatOccurrence::Format::rdfa, attributes, element.evidence()}));
}

TEST(StructuredDataExtractor, FormatsFollowDocumentOrder) {
    const auto extraction =
        extract("<html><head><meta property=\"og:type\" content=\"website\"></head><body>"
                "<div itemscope itemtype=\"https://schema.org/Person\"><span itemprop=\"name\">A</span></div>"
                "<p typeof=\"Thing\" itemprop=\"x\"></p></body></html>");
    // Pairs each format with the first attribute of its carrier, which is enough to tell the
    // elements apart. The div has itemscope and itemtype but gives one occurrence, since an
    // element counts once per format. The last paragraph appears twice under typeof, its first
    // attribute, with microdata ahead of RDFa.
    std::vector<std::pair<std::string, std::string>> formats;
    for (const auto& occurrence : extraction.formats) {
        formats.emplace_back(toString(occurrence.format), occurrence.attributes.front().name);
    }
    EXPECT_EQ(formats, (std::vector<std::pair<std::string, std::string>>{{"rdfa", "property"},
                                                                         {"microdata", "itemscope"},
                                                                         {"microdata", "itemprop"},
                                                                         {"microdata", "typeof"},
                                                                         {"rdfa", "typeof"}}));
}

// The two searches are independent: a script that was taken as a JSON-LD block is still examined
// for microdata attributes, and both results point at the same element.
TEST(StructuredDataExtractor, JSONLDScriptThatCarriesMicrodataGivesBoth) {
    const auto document = parse("<script type=\"application/ld+json\" itemprop=\"data\">{\"a\": true}</script>");
    const auto extraction = StructuredDataExtractor::extract(document);
    const auto& script = firstElement(document, "script");
    ASSERT_EQ(extraction.formats.size(), 1u);
    EXPECT_EQ(extraction.formats[0].format, SchemaFormatOccurrence::Format::microdata);
    EXPECT_EQ(extraction.formats[0].evidence, script.evidence());
    ASSERT_EQ(extraction.blocks.size(), 1u);
    EXPECT_EQ(extraction.blocks[0].id, script.id);
}

// A script without a type is ordinary code and gives neither a block nor a warning. The comparison
// with a default extraction covers blocks, formats and diagnostics at once.
TEST(StructuredDataExtractor, PageWithoutStructuredDataGivesNothing) {
    EXPECT_EQ(extract("<html><head><title>T</title><script>var a = {};</script></head><body><p>x</p></body></html>"),
              StructuredDataExtraction{});
}

}  // namespace StructuredDataExtractorTests
}  // namespace quiverbed

/*
 * Feeds small HTML documents to MetadataExtractor and pins down which title, language, meta and
 * link occurrences come back, in which order and with which resolved address. Markup is parsed
 * against a fixed page address, the extractor runs over the resulting tree, and the occurrences
 * are flattened to text lines, so a table row can state the whole expected result. Four parameter
 * tables share one fixture and one comparison. Further tests cover the order across kinds, the
 * complete JSON record, and the title rule on node trees assembled without the parser.
 */
#include "QuiverbedCore/Extract/MetadataExtractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace MetadataExtractorTests {

ParsedDocument parse(const std::string& html) {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), "https://example.com/dir/page");
}

// One line per occurrence: kind|name|value, then the resolved URL and its kind when there is one.
std::vector<std::string> lines(const std::vector<MetadataOccurrence>& occurrences) {
    std::vector<std::string> result;
    for (const auto& occurrence : occurrences) {
        std::string line = std::string(toString(occurrence.kind)) + "|" + occurrence.name + "|" + occurrence.value;
        if (occurrence.resolvedURL) {
            line += " -> " + occurrence.resolvedURL->url.value_or("(none)") + " " +
                    std::string(toString(occurrence.resolvedURL->kind));
        }
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> extractLines(const std::string& html) {
    return lines(MetadataExtractor{}.extract(parse(html)));
}

// One table row. The name ends the test name, so it must be unique within its table and hold only
// letters and digits; "none" may recur because each table has its own prefix.
struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// struct's bytes, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class MetadataCases : public ::testing::TestWithParam<Case> {};

// The lists are compared whole, so a missing, additional or reordered occurrence fails just as a
// wrong value does.
TEST_P(MetadataCases, Occurrences) { EXPECT_EQ(extractLines(GetParam().html), GetParam().expected); }

// A title counts in the head only, and the parser supplies the head where a row leaves it out.
// Trimming touches just the two ends, so the double space and the inner line feed of the "Spring
// sale" row survive. An empty title is still an occurrence with an empty value, and two titles
// give two occurrences.
INSTANTIATE_TEST_SUITE_P(
    Title, MetadataCases,
    ::testing::Values(
        Case{"none", "<html><head></head><body>x</body></html>", {}},
        Case{"trimmedInnerLinesKept", "<head><title>\n  Spring  sale\n  now \n</title></head>",
             {"title|title|Spring  sale\n  now"}},
        // Unicode white space, not only the HTML five, is trimmed.
        Case{"unicodeWhiteSpaceTrimmed", "<head><title>\u00A0\u2003Caf\u00E9\u3000</title></head>",
             {"title|title|Caf\u00E9"}},
        Case{"characterReferencesDecoded", "<title>Fish &amp; chips</title>", {"title|title|Fish & chips"}},
        Case{"twoInHeadBothKept", "<head><title>One</title><title>Two</title></head>",
             {"title|title|One", "title|title|Two"}},
        Case{"emptyTitleStillCounts", "<head><title></title></head>", {"title|title|"}},
        Case{"inBodyIgnored", "<head></head><body><p>x</p><title>Body</title></body>", {}},
        Case{"inSVGIgnored", "<head></head><body><svg><title>Icon</title></svg></body>", {}},
        Case{"inTemplateIgnored", "<head><template><title>T</title></template></head>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// When both attributes are present lang beats xml:lang, and the name field records which one was
// used. Values are neither trimmed nor lower-cased, so " EN " stays " EN ". An empty lang is
// reported with an empty value, unlike a missing one, which gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Language, MetadataCases,
    ::testing::Values(Case{"lang", "<html lang=\"en-GB\"><head></head></html>", {"language|lang|en-GB"}},
                    Case{"langWinsOverXMLLang", "<html lang=\"en\" xml:lang=\"fr\"></html>", {"language|lang|en"}},
                    Case{"xmlLangAlone", "<html xml:lang=\"fr\"></html>", {"language|xml:lang|fr"}},
                    Case{"emptyLangKept", "<html lang=\"\"></html>", {"language|lang|"}},
                    Case{"asWritten", "<html LANG=\" EN \"></html>", {"language|lang| EN "}},
                    Case{"none", "<html><head></head></html>", {}},
                    // Only the html element declares the document's language.
                    Case{"langElsewhereIgnored", "<body><p lang=\"de\">x</p></body>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is name unless that is blank, in which case property takes over. The kind is chosen from
// the trimmed key without regard to case, while the reported name keeps its written form, blanks
// included. A key such as og:chatbot ends in "bot" and so never reaches the social prefixes. By
// contrast yandexbot-images neither ends in "bot" nor matches a crawler name, so it falls through
// to other. A missing content attribute gives an empty value.
INSTANTIATE_TEST_SUITE_P(
    Meta, MetadataCases,
    ::testing::Values(
        Case{"descriptionKeepsCase", "<meta name=\"Description\" content=\"About us\">",
             {"description|Description|About us"}},
        Case{"blankNameFallsBackToProperty", "<meta name=\" \" property=\"og:title\" content=\"T\">",
             {"social|og:title|T"}},
        Case{"nameWinsOverProperty", "<meta name=\"description\" property=\"og:description\" content=\"D\">",
             {"description|description|D"}},
        Case{"keyTrimmedForKindOnly", "<meta name=\" robots \" content=\"noindex\">", {"robots| robots |noindex"}},
        Case{"robots", "<meta name=\"robots\" content=\"noindex, nofollow\">", {"robots|robots|noindex, nofollow"}},
        Case{"crawlerNamesEndingInBot",
             "<meta name=\"Googlebot\" content=\"a\"><meta name=\"BINGBOT\" content=\"b\">"
             "<meta name=\"GPTBot\" content=\"c\"><meta name=\"OAI-SearchBot\" content=\"d\">",
             {"robots|Googlebot|a", "robots|BINGBOT|b", "robots|GPTBot|c", "robots|OAI-SearchBot|d"}},
        Case{"googlebotVariants", "<meta name=\"googlebot-news\" content=\"nosnippet\">",
             {"robots|googlebot-news|nosnippet"}},
        Case{"crawlersWithoutBotEnding",
             "<meta name=\"Baiduspider\" content=\"a\"><meta name=\"yandex\" content=\"b\">"
             "<meta name=\"slurp\" content=\"c\"><meta name=\"yandexbot-images\" content=\"d\">",
             {"robots|Baiduspider|a", "robots|yandex|b", "robots|slurp|c", "other|yandexbot-images|d"}},
        // The bot ending is tested before the social prefixes.
        Case{"socialKeyEndingInBotIsRobots", "<meta property=\"og:chatbot\" content=\"x\">",
             {"robots|og:chatbot|x"}},
        Case{"social",
             "<meta property=\"og:image\" content=\"/i.png\"><meta name=\"twitter:card\" content=\"summary\">"
             "<meta property=\"OG:Type\" content=\"website\">",
             {"social|og:image|/i.png", "social|twitter:card|summary", "social|OG:Type|website"}},
        Case{"other",
             "<meta name=\"viewport\" content=\"width=device-width\"><meta property=\"article:author\" content=\"A\">"
             "<meta name=\"google-site-verification\" content=\"v\">",
             {"other|viewport|width=device-width", "other|article:author|A", "other|google-site-verification|v"}},
        Case{"contentAsWrittenOrEmpty", "<meta name=\"robots\"><meta name=\"keywords\" content=\"  a,b  \">",
             {"robots|robots|", "other|keywords|  a,b  "}},
        Case{"noKeyNoOccurrence",
             "<meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0\">"
             "<meta name=\"\" property=\"\t\" content=\"x\">",
             {}},
        Case{"inBodyCounts", "<body><p>x</p><meta name=\"robots\" content=\"noindex\"></body>",
             {"robots|robots|noindex"}},
        Case{"inTemplateIgnored", "<template><meta name=\"robots\" content=\"noindex\"></template>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One link can give two occurrences: with the relations "alternate canonical" and hreflang "fr",
// canonical is reported first although alternate is the first token. A canonical link is named by
// the fixed word canonical, even if written "Canonical"; an hreflang link is named by its
// language. An alternate link without an hreflang attribute gives nothing. Resolution keeps the
// query and the fragment.
INSTANTIATE_TEST_SUITE_P(
    Link, MetadataCases,
    ::testing::Values(
        Case{"canonicalResolvedAsResource", "<link rel=\"Canonical\" href=\"../other?q=1#top\">",
             {"canonical|canonical|../other?q=1#top -> https://example.com/other?q=1#top resource"}},
        Case{"canonicalWithoutHref", "<link rel=\"canonical\">", {"canonical|canonical|"}},
        Case{"canonicalEmptyHrefIsThePage", "<link rel=\"canonical\" href=\"\">",
             {"canonical|canonical| -> https://example.com/dir/page resource"}},
        Case{"canonicalUnresolvable", "<link rel=\"canonical\" href=\"http://\">",
             {"canonical|canonical|http:// -> (none) invalid"}},
        Case{"hreflang", "<link rel=\"alternate\" hreflang=\"de-AT\" href=\"https://example.at/\">",
             {"hreflang|de-AT|https://example.at/ -> https://example.at/ resource"}},
        Case{"alternateWithoutHreflang", "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed\">", {}},
        Case{"emptyHreflangStillCounts", "<link rel=\"alternate\" hreflang=\"\" href=\"/x\">",
             {"hreflang||/x -> https://example.com/x resource"}},
        Case{"hreflangWithoutHref", "<link rel=\"ALTERNATE\" hreflang=\"x-default\">", {"hreflang|x-default|"}},
        Case{"canonicalAndAlternateCanonicalFirst",
             "<link rel=\"alternate canonical\" hreflang=\"fr\" href=\"/fr\">",
             {"canonical|canonical|/fr -> https://example.com/fr resource",
              "hreflang|fr|/fr -> https://example.com/fr resource"}},
        // Relations are split at Unicode white space and compared as whole tokens.
        Case{"relationTokens",
             "<link rel=\"icon\u3000canonical\" href=\"/a\"><link rel=\"canonical-ish\" href=\"/b\">"
             "<link rel=\"stylesheet\" href=\"/c.css\"><link href=\"/d\">",
             {"canonical|canonical|/a -> https://example.com/a resource"}},
        Case{"inBodyCounts", "<body><link rel=\"canonical\" href=\"/b\"></body>",
             {"canonical|canonical|/b -> https://example.com/b resource"}},
        Case{"inTemplateIgnored", "<template><link rel=\"canonical\" href=\"/t\"></template>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Occurrences of different kinds are interleaved as their elements stand in the tree rather than
// grouped by kind. The language leads because the html element encloses the others.
TEST(MetadataExtractor, OccurrencesFollowDocumentOrder) {
    EXPECT_EQ(extractLines("<html lang=\"en\"><head><meta name=\"description\" content=\"d\"><title>T</title>"
                           "<link rel=\"canonical\" href=\"/\"></head><body><meta name=\"robots\" content=\"none\">"
                           "</body></html>"),
              (std::vector<std::string>{"language|lang|en", "description|description|d", "title|title|T",
                                        "canonical|canonical|/ -> https://example.com/ resource",
                                        "robots|robots|none"}));
}

// The JSON text is compared in full, which also fixes the alphabetical order of its keys. The
// attributes list keeps source order and includes data-x, which plays no part in choosing the
// kind.
TEST(MetadataExtractor, OccurrenceCarriesItsElementsAttributesAndEvidence) {
    const auto document = parse("<head><link rel=\"canonical\" href=\"/c\" data-x=\"1\"></head>");
    const auto occurrences = MetadataExtractor{}.extract(document);
    ASSERT_EQ(occurrences.size(), 1u);
    const ParsedNode* link = nullptr;
    for (const auto& node : document.nodes) {
        if (node.isElement("link")) link = &node;
    }
    ASSERT_NE(link, nullptr);
    // Node id and child path are taken from the parsed tree rather than written out, so the test
    // does not depend on how the parser numbers its nodes.
    const std::string expected = R"({"attributes":[{"name":"rel","value":"canonical"},{"name":"href","value":"/c"},)"
                                 R"({"name":"data-x","value":"1"}],"evidence":{"dom":{"childPath":[)" +
                                 [&] {
                                     std::string path;
                                     for (auto step : link->childPath.indexes()) {
                                         path += (path.empty() ? "" : ",") + std::to_string(step);
                                     }
                                     return path;
                                 }() +
                                 R"(],"nodeID":")" + std::string(link->id) +
                                 R"("}},"kind":"canonical","name":"canonical",)"
                                 R"("resolvedURL":{"kind":"resource","original":"/c","url":"https://example.com/c"},)"
                                 R"("value":"/c"})";
    EXPECT_EQ(writeJSON(encodeJSON(occurrences[0]), false), expected);
}

// Documents the HTML parser cannot produce, built by hand to pin down the head test.
class HandBuiltDocument {
public:
    // The document node is added first and therefore gets the id n0, which the tests name as the
    // parent of top-level elements.
    HandBuiltDocument() { add(ParsedNode::Kind::document, "#document", std::nullopt); }

    // Appends one node and returns its id, built from the number of nodes so far: the first node
    // after the root is n1. The parent id is stored without a check, which lets a test name a
    // parent that does not exist.
    std::string add(ParsedNode::Kind kind, std::string name, std::optional<std::string> parent,
                    std::optional<std::string> value = std::nullopt) {
        ParsedNode node;
        // Id, parent, name and value are copied into texts_ because the strings in this function
        // end with the call, while the node is kept.
        node.id = texts_->copy("n" + std::to_string(nodes_.size()));
        if (parent) node.parentID = texts_->copy(*parent);
        node.kind = kind;
        node.name = texts_->copy(name);
        if (value) node.value = texts_->copy(*value);
        nodes_.push_back(node);
        return std::string(node.id);
    }
    std::string element(std::string name, const std::string& parent) {
        return add(ParsedNode::Kind::element, std::move(name), parent);
    }
    std::string title(const std::string& parent, std::string text) {
        auto id = element("title", parent);
        add(ParsedNode::Kind::text, "#text", id, std::move(text));
        return id;
    }

    // The document gets its own copy of the nodes and a shared hold on texts_, so the copied
    // strings outlive the builder if need be. Positions are computed from the same node list and
    // so match it.
    ParsedDocument document() const {
        return ParsedDocument{SourceCapture::fromHTML(""),
                              "https://example.com/",
                              nodes_,
                              ParsedNodePositions(nodes_),
                              DocumentURLResolver("https://example.com/", std::nullopt),
                              {},
                              texts_};
    }

private:
    std::shared_ptr<ParsedNodeStorage> texts_ = std::make_shared<ParsedNodeStorage>();
    std::vector<ParsedNode> nodes_;
};

TEST(MetadataExtractor, TitleCountsOnlyInAHeadBelowHTMLOutsideForeignContent) {
    HandBuiltDocument built;
    const auto html = built.element("HTML", "n0");
    const auto head = built.element("Head", html);
    built.title(head, "kept");
    // A head reached through svg or math before html, or one with no html above it, is not the document's.
    const auto svg = built.element("svg", html);
    built.title(built.element("head", svg), "in svg");
    const auto math = built.element("math", html);
    // The mrow puts math two steps above the head, so looking at the head's direct parent alone
    // would not be enough to reject it.
    built.title(built.element("head", built.element("mrow", math)), "in math");
    built.title(built.element("head", "n0"), "no html");
    built.title(built.element("head", "missing-parent"), "broken chain");
    // Name and place are right here but the kind is not element, so a check by name alone would
    // let this title through.
    const auto notAnElement = built.add(ParsedNode::Kind::other, "head", html);
    built.title(notAnElement, "parent is no element");
    EXPECT_EQ(lines(MetadataExtractor{}.extract(built.document())), std::vector<std::string>{"title|title|kept"});
}

}  // namespace MetadataExtractorTests
}  // namespace quiverbed

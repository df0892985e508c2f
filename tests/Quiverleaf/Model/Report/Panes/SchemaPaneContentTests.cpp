#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/SchemaPaneContent.h"
#include "Quiverleaf/Model/Presentation/SchemaEntityFilter.h"
#include "Quiverleaf/Model/Report/Panes/InspectionFixtures.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace SchemaPaneContentTests {

using quiverbed::EvidenceReference;
using quiverbed::SchemaEntityPresentation;
using quiverbed::SchemaFormatOccurrence;
using quiverbed::SchemaValidationIssue;
using quiverbed::SchemaValidationReport;
using quiverbed::StructuredDataBlock;
using testing::AnalysedPage;

const char* const kRichPage = testing::kRichStructuredDataPage;

struct RichPage {
    AnalysedPage page{kRichPage};
    SchemaPresentation presentation = SchemaPresentation::make(
        page.snapshot.structuredData, std::string(testing::kPageURL), quiverbed::SchemaValidationLimits::standard);

    SchemaPaneContent content() const { return SchemaPaneContent::make(page.snapshot, &presentation); }

    std::vector<std::string> visibleTitles(const std::string& findText) const {
        std::vector<std::string> titles;
        for (const auto entity : SchemaEntityFilter(presentation.entities).visible(findText)) {
            titles.push_back(entityCard(presentation.entities.at(entity)).title);
        }
        return titles;
    }
};

TEST(SchemaPaneContentTest, TheFindTextKeepsEntitiesByTitleTypesAndStoredProperties) {
    using Titles = std::vector<std::string>;
    const Titles all = {"Crumb & Co", "Our breads", "Sourdough loaf", "AggregateRating", "Offer"};
    const struct {
        std::string findText;
        Titles expected;
    } cases[] = {
        {"", all},
        {" ", all},  // not trimmed, and every search text holds a joining space
        {"localbusiness", {"Crumb & Co"}},
        {"EUR", {"Offer"}},
        {"offer", {"Sourdough loaf", "Offer"}},
        {"4.8", {"AggregateRating"}},
        // The stored label in any case, but not the label as a card shows it.
        {"SAMEAS", {"Crumb & Co"}},
        {"Same As", {}},
        // An identifier is not searched: the bakery's own card goes, the page that refers to it stays.
        {"#bakery", {"Our breads"}},
        {"n10", {}},  // nor a block id
        {"nothing like this", {}},
    };
    const RichPage rich;
    for (const auto& c : cases) EXPECT_EQ(rich.visibleTitles(c.findText), c.expected) << "'" << c.findText << "'";
    // Everything else shows whatever the find text: it is made without one.
    const auto content = rich.content();
    EXPECT_EQ(content.blocks.size(), 3u);
    EXPECT_EQ(content.limitations, rich.presentation.limitations);
    EXPECT_TRUE(content.summary);
    EXPECT_TRUE(content.otherMarkup);
}

TEST(SchemaPaneContentTest, ARichPageShowsItsSummaryBlocksAndOtherMarkup) {
    const RichPage rich;
    const auto content = rich.content();

    ASSERT_TRUE(content.summary);
    EXPECT_EQ(content.summary->title, "Structured-data observations to review");
    EXPECT_EQ(content.summary->countsLine, "Schema.org 30.0 · 5 entities · 18 terms checked");
    ASSERT_EQ(content.summary->issues.size(), 1u);
    EXPECT_EQ(content.summary->issues[0].pathLine, "JSON path: /");
    EXPECT_EQ(content.summary->limitations, rich.page.snapshot.schemaValidation->limitations);

    EXPECT_EQ(content.limitations,
              (std::vector<std::string>{"Block n13 is invalid JSON; its entities could not be displayed."}));
    const auto entity = entityCard(rich.presentation.entities.at(0));
    EXPECT_EQ(entity.typesLine, "Organization · LocalBusiness");
    EXPECT_EQ(entity.identifier, (SchemaPropertyRow{"Identifier", "Identifier", {"https://example.com/#bakery"}}));

    ASSERT_EQ(content.blocks.size(), 3u);
    EXPECT_FALSE(content.blocks[0].status);
    EXPECT_FALSE(content.blocks[1].status);
    // The block that did not parse keeps its text as captured, with the parser's message.
    const auto& broken = content.blocks[2];
    EXPECT_EQ(broken.rawJSON, R"({"@context": "https://schema.org", "@type": "Event", "name": )");
    ASSERT_TRUE(broken.status);
    EXPECT_EQ(broken.status->title, "Invalid JSON syntax");
    EXPECT_EQ(broken.status->message, "JSON-LD script content is not valid JSON.");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(content.blocks[i].rawJSON, rich.page.snapshot.structuredData[i].rawJSON);
        EXPECT_EQ(content.blocks[i].inspectAction,
                  ReaderSelection{ReaderSelection::Schema{rich.page.snapshot.structuredData[i].id}});
    }

    ASSERT_TRUE(content.otherMarkup);
    using Occurrence = StructuredMarkupSection::Occurrence;
    EXPECT_EQ(content.otherMarkup->occurrences,
              (std::vector<Occurrence>{{"Microdata", {"itemscope: ", "itemtype: https://schema.org/Person"}},
                                       {"Microdata", {"itemprop: name"}},
                                       {"RDFa", {"vocab: https://schema.org/", "typeof: Place"}},
                                       {"RDFa", {"property: name"}}}));
    EXPECT_FALSE(content.emptyState);
}

TEST(SchemaPaneContentTest, WithoutAPresentationThereAreNoEntitiesButStillBlocks) {
    const RichPage rich;
    const auto content = SchemaPaneContent::make(rich.page.snapshot, nullptr);
    EXPECT_TRUE(content.limitations.empty());
    EXPECT_EQ(content.blocks.size(), 3u);
}

TEST(SchemaPaneContentTest, PropertyLabelsSplitCamelCaseWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"name", "Name"},
        {"sameAs", "Same As"},
        {"aggregateRating", "Aggregate Rating"},
        {"contentUrl", "Content Url"},
        {"url", "URL"},
        {"URL", "URL"},
        {"@id", "Identifier"},
        {"iOSVersion", "I OS Version"},
        {"gtin13", "Gtin13"},
        {"@type", "@type"},
        {"", ""},
        {"straße", "Straße"},
        {"ßmall", "SSmall"},          // one character upper-cases to two
        {"étéDate", "Été Date"},      // case is Unicode-aware
        {"v2API", "V2API"},           // a digit is no lower-case neighbour
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(propertyLabel(label), expected) << label;
}

SchemaValidationReport report(SchemaValidationReport::Status status) {
    SchemaValidationReport report;
    report.vocabularyVersion = "29.1";
    report.status = status;
    report.checkedEntityCount = 4;
    report.checkedTermCount = 17;
    return report;
}

TEST(SchemaPaneContentTest, TheVocabularySummaryFollowsTheReportsStatus) {
    using Status = SchemaValidationReport::Status;
    const struct {
        Status status;
        std::string title;
        Symbol symbol;
        StatusTint tint;
    } cases[] = {
        {Status::noIssuesFound, "No vocabulary issues found in the checked JSON-LD", Symbol::checkmarkCircle,
         StatusTint::green},
        {Status::issuesFound, "Structured-data observations to review", Symbol::information, StatusTint::secondary},
        {Status::partial, "Checks are incomplete · review the observations and limits", Symbol::information,
         StatusTint::secondary},
        {Status::notChecked, "Schema.org vocabulary was not checked", Symbol::information, StatusTint::secondary},
    };
    for (const auto& c : cases) {
        const auto summary = vocabularySummary(report(c.status));
        EXPECT_EQ(summary.title, c.title);
        EXPECT_EQ(summary.symbol, c.symbol) << c.title;
        EXPECT_EQ(summary.tint, c.tint) << c.title;
        // The counts are shown as reported, whatever the status.
        EXPECT_EQ(summary.countsLine, "Schema.org 29.1 · 4 entities · 17 terms checked") << c.title;
    }
    // Each count takes its own form.
    auto single = report(Status::noIssuesFound);
    single.checkedEntityCount = 1;
    single.checkedTermCount = 1;
    EXPECT_EQ(vocabularySummary(single).countsLine, "Schema.org 29.1 · 1 entity · 1 term checked");
    single.checkedTermCount = 2;
    EXPECT_EQ(vocabularySummary(single).countsLine, "Schema.org 29.1 · 1 entity · 2 terms checked");
}

TEST(SchemaPaneContentTest, IssuesShowTheirMessageAndJSONPathInReportOrder) {
    auto partial = report(SchemaValidationReport::Status::partial);
    partial.issues = {
        SchemaValidationIssue("unknown-type", SchemaValidationIssue::Severity::warning, "jsonld-1", "", "Bakeryy",
                              "The type Bakeryy is not defined.", {}),
        SchemaValidationIssue("unknown-property", SchemaValidationIssue::Severity::error, "jsonld-1", "/@graph/0/nme",
                              "nme", "The property nme is not defined.", {"name"}),
    };
    partial.limitations = {"Only the first 200 issues are listed."};

    const auto summary = vocabularySummary(partial);

    EXPECT_EQ(summary.issues, (std::vector<SchemaVocabularySummary::Issue>{
                                  {partial.issues[0].id(), "The type Bakeryy is not defined.", "JSON path: /"},
                                  {partial.issues[1].id(), "The property nme is not defined.",
                                   "JSON path: /@graph/0/nme"}}));
    EXPECT_EQ(summary.limitations, partial.limitations);
}

TEST(SchemaPaneContentTest, ABlockIsShownAsCapturedWithItsSyntaxOutcome) {
    using Syntax = StructuredDataBlock::Syntax;
    const std::string raw = "{\"@type\": \"Event\",\n   \"name\": ";
    const struct {
        const char* name;
        Syntax syntax;
        std::optional<JSONLDBlockView::Status> status;
        std::optional<std::string> note;
    } cases[] = {
        {"valid", Syntax{Syntax::Valid{}}, std::nullopt, std::nullopt},
        {"invalid",
         Syntax{Syntax::Invalid{"Unexpected end of input at 32"}},
         JSONLDBlockView::Status{"Invalid JSON syntax", Symbol::warningTriangle, StatusTint::orange,
                                 "Unexpected end of input at 32"},
         std::nullopt},
        {"not checked", Syntax{Syntax::NotChecked{}}, std::nullopt, "JSON syntax not checked"},
    };
    for (const auto& c : cases) {
        const auto view = blockView(StructuredDataBlock{"jsonld-7", raw, c.syntax, EvidenceReference::document()});
        EXPECT_EQ(view.status, c.status) << c.name;
        EXPECT_EQ(view.noteLine, c.note) << c.name;
        EXPECT_EQ(view.rawJSON, raw) << c.name;
        EXPECT_EQ(view.disclosureTitle, "Developer source · raw JSON-LD");
        EXPECT_EQ(view.inspectTitle, "Inspect script markup");
        EXPECT_EQ(view.inspectAction, ReaderSelection{ReaderSelection::Schema{"jsonld-7"}});
    }
}

// Every block's disclosure shows the same title: spoken, each is told apart by the first entity it holds, or by its
// place when it holds none.
TEST(SchemaPaneContentTest, ABlocksSourceIsSpokenAfterItsFirstEntityOrItsPlace) {
    using Syntax = StructuredDataBlock::Syntax;
    SchemaEntityPresentation concert;
    concert.blockID = "jsonld-2";
    concert.title = "Night of Strings";
    concert.types = {"MusicEvent", "Event"};
    SchemaEntityPresentation untyped;
    untyped.title = "Somewhere";
    const struct {
        const char* name;
        const SchemaEntityPresentation* first;
        std::size_t number;
        std::string disclosure;
        std::string inspect;
    } cases[] = {
        {"an entity", &concert, 2, "Developer source of Night of Strings, MusicEvent, Event",
         "Inspect script markup of Night of Strings, MusicEvent, Event"},
        {"an entity without a type", &untyped, 1, "Developer source of Somewhere, Entity type not declared",
         "Inspect script markup of Somewhere, Entity type not declared"},
        {"no entity", nullptr, 3, "Developer source of JSON-LD block 3", "Inspect script markup of JSON-LD block 3"},
    };
    for (const auto& c : cases) {
        const auto view = blockView(StructuredDataBlock{"jsonld-2", "{}", Syntax{Syntax::Valid{}},
                                                        EvidenceReference::document()},
                                    c.first, c.number);
        EXPECT_EQ(view.spokenDisclosureTitle, c.disclosure) << c.name;
        EXPECT_EQ(view.spokenInspectTitle, c.inspect) << c.name;
        EXPECT_EQ(view.disclosureTitle, "Developer source · raw JSON-LD") << "shown as before";
    }
}

TEST(SchemaPaneContentTest, OtherMarkupListsEveryOccurrenceWithItsAttributesInOrder) {
    using Format = SchemaFormatOccurrence::Format;
    std::vector<SchemaFormatOccurrence> occurrences;
    for (int i = 0; i < 5; ++i) {
        occurrences.push_back({Format::microdata, {{"itemscope", ""}, {"itemtype", "https://schema.org/Thing"}},
                               EvidenceReference::document()});
    }
    occurrences.push_back({Format::rdfa, {{"property", "name %@"}}, EvidenceReference::document()});

    const auto section = structuredMarkupSection(occurrences);

    EXPECT_EQ(section.heading, "Other structured markup");
    EXPECT_EQ(section.note,
              "Microdata and RDFa attributes are detected. Their full meaning and vocabulary validity are not checked.");
    ASSERT_EQ(section.occurrences.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(section.occurrences[i],
                  (StructuredMarkupSection::Occurrence{
                      "Microdata", {"itemscope: ", "itemtype: https://schema.org/Thing"}}));
    }
    EXPECT_EQ(section.occurrences[5], (StructuredMarkupSection::Occurrence{"RDFa", {"property: name %@"}}));
}

TEST(SchemaPaneContentTest, TheEmptyStateNeedsNeitherJSONLDNorOtherMarkup) {
    AnalysedPage plain("<!doctype html><title>Plain</title><p>Nothing structured.</p>");
    AnalysedPage microdataOnly(
        "<!doctype html><title>People</title><div itemscope itemtype='https://schema.org/Person'>Ada</div>");

    const auto none = SchemaPaneContent::make(plain.snapshot, nullptr);
    EXPECT_EQ(none.title, "Structured data, explained");
    EXPECT_EQ(none.tools, (std::vector<ExternalInspectionTool>{ExternalInspectionTool::richResults,
                                                               ExternalInspectionTool::schemaValidator}));
    EXPECT_EQ(none.emptyState, "No structured data detected in the captured HTML.");
    EXPECT_FALSE(none.otherMarkup);
    EXPECT_TRUE(none.blocks.empty());

    const auto microdata = SchemaPaneContent::make(microdataOnly.snapshot, nullptr);
    EXPECT_FALSE(microdata.emptyState);
    ASSERT_TRUE(microdata.otherMarkup);
    EXPECT_EQ(microdata.otherMarkup->occurrences.size(), 1u);
}

TEST(SchemaPaneContentTest, EntityCardsShowTypesIdentifierAndEveryValue) {
    SchemaEntityPresentation entity;
    entity.id = "jsonld-1:";
    entity.blockID = "jsonld-1";
    entity.title = "Crumb & Co";
    entity.types = {"Organization", "LocalBusiness"};
    entity.identifier = "https://example.com/#bakery";
    entity.properties = {{"jsonld-1:/sameAs", "sameAs", "sameAs", {"https://a.example/", "https://b.example/",
                                                                   "https://a.example/"}},
                         {"jsonld-1:/logo", "logo", "logo", {}}};
    SchemaEntityPresentation untyped = entity;
    untyped.types.clear();
    untyped.identifier.reset();

    const auto card = entityCard(entity);
    EXPECT_EQ(card.typesLine, "Organization · LocalBusiness");
    EXPECT_EQ(card.identifier, (SchemaPropertyRow{"Identifier", "Identifier", {"https://example.com/#bakery"}}));
    EXPECT_EQ(card.properties,
              (std::vector<SchemaPropertyRow>{
                  {"jsonld-1:/sameAs", "Same As", {"https://a.example/", "https://b.example/", "https://a.example/"}},
                  {"jsonld-1:/logo", "Logo", {}}}));
    EXPECT_EQ(card.markupTitle, "Markup");
    EXPECT_EQ(card.markupAction, ReaderSelection{ReaderSelection::Schema{"jsonld-1"}});

    const auto bare = entityCard(untyped);
    EXPECT_EQ(bare.typesLine, "Entity type not declared");
    EXPECT_FALSE(bare.identifier);
}

}  // namespace SchemaPaneContentTests
}  // namespace quiverleaf

/*
 * Turns a page snapshot, and the schema presentation when there is one, into the texts and actions
 * the Schema pane draws. SchemaPaneContent::make fills the pane by calling vocabularySummary for
 * the check's report, blockView for each JSON-LD block and structuredMarkupSection for microdata
 * and RDFa. entityCard stands apart from that path and builds one card for one entity, with
 * propertyLabel wording its rows. Interface texts are mostly looked up here, while some are passed
 * on as English.
 */
#include "Quiverleaf/Model/Report/Panes/SchemaPaneContent.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/InspectionText.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {
namespace {

using quiverbed::SchemaFormatOccurrence;
using quiverbed::SchemaValidationReport;
using quiverbed::StructuredDataBlock;

// Interface keys, looked up.
constexpr const char* kSchemaTitle = "Structured data, explained";
constexpr const char* kSchemaDetail =
    "Entities describe who and what this page is about. Properties connect them to names, places, images and "
    "other facts supplied by the website.";
constexpr const char* kToolsTitle = "Structured data tools";
constexpr const char* kEmptyState = "No structured data detected in the captured HTML.";
// Each count takes its own plural form, so the line is made of its counted parts.
constexpr const char* kCountsLine = "Schema.org %@ · %@ · %@";
constexpr CountedText kCheckedEntities{"%lld entity", "%lld entities"};
constexpr CountedText kCheckedTerms{"%lld term checked", "%lld terms checked"};
constexpr const char* kMarkup = "Markup";
constexpr const char* kInvalidSyntax = "Invalid JSON syntax";
constexpr const char* kSyntaxNotChecked = "JSON syntax not checked";
constexpr const char* kRawSource = "Developer source · raw JSON-LD";
constexpr const char* kInspectScript = "Inspect script markup";
constexpr const char* kSourceOfEntity = "Developer source of %@, %@";
constexpr const char* kSourceOfBlock = "Developer source of JSON-LD block %lld";
constexpr const char* kInspectOfEntity = "Inspect script markup of %@, %@";
constexpr const char* kInspectOfBlock = "Inspect script markup of JSON-LD block %lld";
constexpr const char* kOtherMarkup = "Other structured markup";
constexpr const char* kOtherMarkupNote =
    "Microdata and RDFa attributes are detected. Their full meaning and vocabulary validity are not checked.";
constexpr const char* kMicrodata = "Microdata";
constexpr const char* kRDFa = "RDFa";
constexpr const char* kAttributeLine = "%@: %@";

// Shown verbatim.
constexpr const char* kNoIssues = "No vocabulary issues found in the checked JSON-LD";
constexpr const char* kIssuesFound = "Structured-data observations to review";
constexpr const char* kPartial = "Checks are incomplete · review the observations and limits";
constexpr const char* kNotChecked = "Schema.org vocabulary was not checked";
constexpr const char* kJSONPath = "JSON path: ";
constexpr const char* kTypeNotDeclared = "Entity type not declared";
constexpr const char* kIdentifier = "Identifier";

// Only the first scalar of a character decides its case, so an "E" followed by a combining accent
// still counts as upper-case. An empty character gives U+0000, which is neither upper nor lower.
char32_t characterScalar(std::string_view character) {
    const auto scalars = quiverbed::toScalars(character);
    return scalars.empty() ? U'\0' : scalars.front();
}

bool isUpper(std::string_view character) { return u_isUUppercase(static_cast<UChar32>(characterScalar(character))); }
bool isLower(std::string_view character) { return u_isULowercase(static_cast<UChar32>(characterScalar(character))); }

// Works on the whole string because upper-casing can lengthen it: "ß" becomes "SS". The root
// locale keeps the result the same under any user language; Turkish rules would turn "i" into a
// dotted capital.
std::string fullUppercase(std::string_view character) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(character.data(), character.size()));
    text.toUpper(icu::Locale::getRoot());
    std::string upper;
    return text.toUTF8String(upper);
}

}  // namespace

std::string propertyLabel(const std::string& label) {
    if (label == "url") return "URL";
    if (label == "@id") return kIdentifier;
    // Splitting by grapheme cluster keeps a letter and its combining marks together, so no space
    // can fall between them.
    const auto characters = quiverbed::graphemeClusters(label);
    std::string spaced;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // The first test splits "datePublished" before the "P", which follows a lower-case "e".
        // The second splits "HTMLElement" before the "E", which precedes a lower-case "l", and
        // leaves the letters of "HTML" together.
        if (i > 0 && isUpper(characters[i]) &&
            (isLower(characters[i - 1]) || (i + 1 < characters.size() && isLower(characters[i + 1])))) {
            spaced += ' ';
        }
        spaced += characters[i];
    }
    // Without characters there is no front() to upper-case.
    if (characters.empty()) return spaced;
    // No space is ever put before the first character, so spaced begins with exactly its bytes and
    // they can be cut off and replaced.
    return fullUppercase(characters.front()) + spaced.substr(characters.front().size());
}

SchemaVocabularySummary vocabularySummary(const SchemaValidationReport& report) {
    using Status = SchemaValidationReport::Status;
    SchemaVocabularySummary summary;
    // Only a check without findings sets a symbol and tint; the other outcomes keep the struct's
    // defaults, information and secondary.
    switch (report.status) {
        case Status::noIssuesFound:
            summary.title = kNoIssues;
            summary.symbol = Symbol::checkmarkCircle;
            summary.tint = StatusTint::green;
            break;
        case Status::issuesFound: summary.title = kIssuesFound; break;
        case Status::partial: summary.title = kPartial; break;
        case Status::notChecked: summary.title = kNotChecked; break;
    }
    // The two counts are localized on their own first and then placed in the line after the
    // vocabulary version, so 1 entity and 12 terms can each take the right plural form.
    summary.countsLine = localizedFormat(kCountsLine, {report.vocabularyVersion,
                                                       localizedCount(kCheckedEntities, report.checkedEntityCount),
                                                       localizedCount(kCheckedTerms, report.checkedTermCount)});
    for (const auto& issue : report.issues) {
        summary.issues.push_back(
            {issue.id(), issue.message, kJSONPath + (issue.jsonPointer.empty() ? "/" : issue.jsonPointer)});
    }
    summary.limitations = report.limitations;
    return summary;
}

SchemaEntityCard entityCard(const SchemaEntityPresentation& entity) {
    SchemaEntityCard card;
    card.id = entity.id;
    card.title = entity.title;
    card.typesLine = entity.types.empty() ? kTypeNotDeclared : joined(entity.types, " · ");
    // The identifier gets a row of its own, with the same fixed text as id and label, and stays
    // unset when the entity has none.
    if (entity.identifier) card.identifier = SchemaPropertyRow{kIdentifier, kIdentifier, {*entity.identifier}};
    for (const auto& property : entity.properties) {
        card.properties.push_back({property.id, propertyLabel(property.label), property.values});
    }
    card.markupTitle = L10n::string(kMarkup);
    // The action selects the block by its id, so entities from the same block lead to the same
    // markup.
    card.markupAction = {ReaderSelection::Schema{entity.blockID}};
    return card;
}

JSONLDBlockView blockView(const StructuredDataBlock& block, const quiverbed::SchemaEntityPresentation* first,
                          std::size_t number) {
    using Syntax = StructuredDataBlock::Syntax;
    JSONLDBlockView view;
    view.id = block.id;
    // Of the syntax outcomes, an invalid block gets a status with the parser's message and an
    // unchecked one gets a note. Any other outcome sets neither field, which is how a valid block
    // is told apart.
    if (const auto* invalid = std::get_if<Syntax::Invalid>(&block.syntax.value)) {
        view.status = JSONLDBlockView::Status{L10n::string(kInvalidSyntax), Symbol::warningTriangle,
                                              StatusTint::orange, invalid->message};
    } else if (std::holds_alternative<Syntax::NotChecked>(block.syntax.value)) {
        view.noteLine = L10n::string(kSyntaxNotChecked);
    }
    view.disclosureTitle = L10n::string(kRawSource);
    view.rawJSON = block.rawJSON;
    view.inspectTitle = L10n::string(kInspectScript);
    // The entity, when there is one, names the block in speech; otherwise its number does, as in
    // "Developer source of JSON-LD block 3". Only the spoken titles differ, the drawn ones are the
    // same for every block.
    if (first) {
        // Joined with commas, not the middle dot that entityCard draws, because this text is
        // spoken.
        const auto types = first->types.empty() ? L10n::string(kTypeNotDeclared) : joined(first->types, ", ");
        view.spokenDisclosureTitle = localizedFormat(kSourceOfEntity, {first->title, types});
        view.spokenInspectTitle = localizedFormat(kInspectOfEntity, {first->title, types});
    } else {
        view.spokenDisclosureTitle = localizedFormat(kSourceOfBlock, {number});
        view.spokenInspectTitle = localizedFormat(kInspectOfBlock, {number});
    }
    view.inspectAction = {ReaderSelection::Schema{block.id}};
    return view;
}

StructuredMarkupSection structuredMarkupSection(const std::vector<SchemaFormatOccurrence>& occurrences) {
    StructuredMarkupSection section{L10n::string(kOtherMarkup), L10n::string(kOtherMarkupNote), {}};
    // Looked up once here, as the same pattern serves every attribute of every occurrence.
    const std::string attributeLine = L10n::string(kAttributeLine);
    for (const auto& occurrence : occurrences) {
        StructuredMarkupSection::Occurrence row;
        // Any format other than microdata is named RDFa, so a new format needs its own case here.
        row.format = L10n::string(occurrence.format == SchemaFormatOccurrence::Format::microdata ? kMicrodata : kRDFa);
        for (const auto& attribute : occurrence.attributes) {
            // In the English pattern, an attribute "itemprop" with the value "name" reads
            // "itemprop: name".
            row.attributeLines.push_back(fillPlaceholders(attributeLine, {attribute.name, attribute.value}));
        }
        section.occurrences.push_back(std::move(row));
    }
    return section;
}

SchemaPaneContent SchemaPaneContent::make(const PageSnapshot& snapshot, const SchemaPresentation* presentation) {
    SchemaPaneContent content;
    content.title = L10n::string(kSchemaTitle);
    content.detail = L10n::string(kSchemaDetail);
    // Left as the English key, unlike the title and detail above, because it is looked up where it
    // is drawn; looking it up here too would translate it twice.
    content.toolsTitle = kToolsTitle;
    content.tools = {ExternalInspectionTool::richResults, ExternalInspectionTool::schemaValidator};
    // The summary depends on the snapshot alone, so it can appear before there is a presentation.
    if (snapshot.schemaValidation) content.summary = vocabularySummary(*snapshot.schemaValidation);
    if (presentation) content.limitations = presentation->limitations;
    for (const auto& block : snapshot.structuredData) {
        // Stays null without a presentation or when no entity belongs to the block, and blockView
        // then names the block by number.
        const quiverbed::SchemaEntityPresentation* first = nullptr;
        if (presentation) {
            const auto found = std::find_if(presentation->entities.begin(), presentation->entities.end(),
                                            [&block](const auto& entity) { return entity.blockID == block.id; });
            // Points into the presentation's own list; blockView only reads it during the call and
            // copies the texts it needs.
            if (found != presentation->entities.end()) first = &*found;
        }
        // The size is read before the new view is added, so the first block is number 1 and the
        // numbers follow the snapshot's order.
        content.blocks.push_back(blockView(block, first, content.blocks.size() + 1));
    }
    if (!snapshot.schemaFormats.empty()) content.otherMarkup = structuredMarkupSection(snapshot.schemaFormats);
    // Shown only when both lists are empty: a page with microdata but no JSON-LD gets the other
    // markup section and no empty state.
    if (snapshot.structuredData.empty() && snapshot.schemaFormats.empty()) content.emptyState = L10n::string(kEmptyState);
    return content;
}

}  // namespace quiverleaf

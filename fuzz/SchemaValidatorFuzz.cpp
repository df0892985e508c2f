// Input: any bytes, read as the JSON-LD of one script. Whatever reads as JSON is checked against the
// Schema.org vocabulary with the standard budgets and with small ones, and is applied as a context; every
// report must keep to its budgets and be consistent with itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/JSON/JSONValueOperations.h"
#include "QuiverbedCore/Schema/SchemaContext.h"
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using namespace quiverbed;

void check(bool condition) {
    if (!condition) std::abort();
}

// Checks a report against the limits it was made with and against itself: status, issue list,
// counters and limitations must tell the same story.
void checkReport(const SchemaValidationReport& report, const SchemaValidationLimits& limits) {
    using Status = SchemaValidationReport::Status;
    check(report.vocabularyVersion == SchemaVocabularyValidator::vocabularyVersion);
    check(static_cast<std::int64_t>(report.issues.size()) <= limits.maximumIssues);
    check(report.limitations.size() >= 2);
    check(report.limitations.back() ==
          "Value ranges, complete JSON-LD expansion, and search-provider rich-result eligibility are not checked.");
    // Two entries are the minimum and the fixed sentence is the last of the list. Anything beyond
    // two counts as a reason, and reasons must be present exactly when the status is partial.
    const bool hasReasons = report.limitations.size() > 2;
    check((report.status == Status::partial) == hasReasons);
    if (report.status == Status::issuesFound) check(!report.issues.empty());
    // The three checks from here up separate the statuses: issuesFound needs an issue, notChecked
    // needs no issue and no checked term, and noIssuesFound needs no issue but at least one
    // checked term.
    if (report.status == Status::notChecked) check(report.issues.empty() && report.checkedTermCount == 0);
    if (report.status == Status::noIssuesFound) check(report.issues.empty() && report.checkedTermCount > 0);
    check(report.checkedEntityCount >= 0 && report.checkedTermCount >= 0);
    for (std::size_t i = 1; i < report.issues.size(); ++i) {
        // Neighbours are compared, which is enough to prove the whole list sorted. Equal ids are
        // allowed. Starting at 1 keeps an empty list from being indexed.
        check(compareNFC(report.issues[i - 1].id(), report.issues[i].id()) <= 0);
    }
    for (const auto& issue : report.issues) {
        check(issue.blockID == "n1" || issue.blockID == "n2");
        check(issue.jsonPointer.empty() || issue.jsonPointer.front() == '/');
        check(isValidUTF8(issue.message) && isValidUTF8(issue.jsonPointer));
        for (std::size_t i = 1; i < issue.expectedTerms.size(); ++i) {
            check(compareNFC(issue.expectedTerms[i - 1], issue.expectedTerms[i]) <= 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto value = JSONReader::read(text);
    if (!value) return 0;

    // The same text and value go in twice under different ids, so the order of issues is tested
    // across blocks as well as within one.
    const std::vector<StructuredDataBlock> blocks = {
        {"n1", text, {StructuredDataBlock::Syntax::Valid{*value}}, {}},
        {"n2", text, {StructuredDataBlock::Syntax::Valid{*value}}, {}},
    };
    // With all limits at zero the report may hold no issue at all, so it cannot have the status
    // issuesFound either.
    for (const SchemaValidationLimits& limits :
         {SchemaValidationLimits::standard, SchemaValidationLimits{24, 3, 4}, SchemaValidationLimits{0, 0, 0}}) {
        auto report = SchemaVocabularyValidator::validate(blocks, "https://example.com/dir/page", limits);
        checkReport(report, limits);
    }

    // The value as a context: whatever it holds, expansion ends, and a change log undoes it exactly.
    auto context = SchemaContext::initial("https://example.com/");
    context.apply(JSONValue::string("https://schema.org"), 0);
    // A full copy taken after the first context is applied; this, and not the initial context, is
    // the state that the revert must restore.
    const auto before = context;
    SchemaContext::ChangeLog changes;
    context.apply(*value, 0, &changes);
    if (auto object = std::get_if<JSONValue::Object>(&value->value)) {
        // Expansion has to run before the revert, while the input's own definitions are in force.
        // A name may expand to nothing, but a result must keep to the length bound.
        for (const auto* member : membersInOrder(object->members)) {
            auto expanded = context.expandIRI(member->name);
            check(!expanded || expanded->size() <= SchemaContext::kMaximumIRILength);
        }
        // The result is dropped; the call is made to run the keyword lookup on arbitrary members.
        context.keywordEntry("@type", object->members);
    }
    changes.revert(context, 0);
    check(context.vocabulary == before.vocabulary && context.baseURL == before.baseURL &&
          context.unknownContext == before.unknownContext && context.messages == before.messages &&
          context.bindings.size() == before.bindings.size());
    return 0;
}

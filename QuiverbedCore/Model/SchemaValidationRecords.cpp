/*
 * Builds a validation issue whose expected terms are sorted on construction, and derives its text
 * id on demand from four of its fields.
 */
#include "QuiverbedCore/Model/SchemaValidationRecords.h"

#include <algorithm>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

SchemaValidationIssue::SchemaValidationIssue(std::string code, Severity severity, std::string blockID,
                                             std::string jsonPointer, std::optional<std::string> term,
                                             std::string message, std::vector<std::string> expectedTerms)
    : code(std::move(code)),
      severity(severity),
      blockID(std::move(blockID)),
      jsonPointer(std::move(jsonPointer)),
      term(std::move(term)),
      message(std::move(message)),
      expectedTerms(std::move(expectedTerms)) {
    // The plain name here is the parameter, already moved from, so `this->` is what reaches the
    // member.
    sortNFC(this->expectedTerms);
}

// Severity, message and expected terms are left out, so issues that differ just in those share an
// id.
std::string SchemaValidationIssue::id() const {
    return blockID + ":" + jsonPointer + ":" + code + ":" + term.value_or("");
}

}  // namespace quiverbed

/*
 * Gives each failure case its name as a string literal, so what() allocates nothing; a value
 * outside the enumerators gets the type's name.
 */
#include "QuiverbedCore/HTML/HTMLParserFailure.h"

namespace quiverbed {

const char* HTMLParserFailure::what() const noexcept {
    switch (error) {
        case HTMLParserError::invalidDocumentURL: return "invalidDocumentURL";
        case HTMLParserError::nodeLimitExceeded: return "nodeLimitExceeded";
        case HTMLParserError::depthLimitExceeded: return "depthLimitExceeded";
        case HTMLParserError::attributeBudgetExceeded: return "attributeBudgetExceeded";
        case HTMLParserError::documentTooLarge: return "documentTooLarge";
    }
    return "HTMLParserError";
}

}  // namespace quiverbed

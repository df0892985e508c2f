#include "Quiverleaf/Model/Reader/ReaderModelTexts.h"

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverleaf {

std::string errorDescription(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const quiverbed::HTMLParserFailure& parserFailure) {
        // The parser's own text names its case; the reader is told what the page exceeded.
        const auto description = quiverbed::StandardHTMLParser::failureDescription(parserFailure.error);
        if (!description.empty()) return std::string(description);
    } catch (const std::exception& error) {
        if (*error.what()) return error.what();
    } catch (...) {
    }
    return std::string(kGenericErrorDescription);
}

} // namespace quiverleaf

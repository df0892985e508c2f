/*
 * Turns the stored state of an image's alternative text into one string: a fixed English phrase
 * when it is missing or empty, otherwise the text itself.
 */
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"

#include <type_traits>
#include <variant>

namespace quiverleaf {

namespace {
constexpr const char* kMissingAlt = "Missing alt attribute";
constexpr const char* kEmptyAlt = "Empty alt \u00b7 may be decorative";
} // namespace

std::string readerDescription(const quiverbed::ImageOccurrence::AlternativeText& alt) {
    using AlternativeText = quiverbed::ImageOccurrence::AlternativeText;
    // The explicit return type is needed because the branches yield both C strings and a
    // std::string.
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, AlternativeText::Missing>) {
                return kMissingAlt;
            } else if constexpr (std::is_same_v<Case, AlternativeText::Empty>) {
                return kEmptyAlt;
            } else {
                // Any further case of the variant lands here and must have a text member to
                // compile.
                return value.text;
            }
        },
        alt.value);
}

} // namespace quiverleaf

/*
 * Appends text to the caller's string, copying plain runs whole and replacing only what its
 * context or XML forbids. Both public functions share one byte-wise loop. The XML one first makes
 * sure the text is valid UTF-8, so the loop can recognise a forbidden character by its three
 * bytes.
 */
#include "QuiverbedCore/Text/MarkupEscaping.h"

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The named reference that stands for the byte in this context, or empty.
std::string_view reference(unsigned char c, MarkupContext context) {
    if (context == MarkupContext::comment) return {};
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return context == MarkupContext::attributeValue ? "&quot;" : std::string_view();
        default: return {};
    }
}

// Plain runs are copied whole; the text is valid UTF-8 when `xml` is set.
void appendEscaped(std::string& out, std::string_view text, MarkupContext context, bool xml) {
    const auto isPlain = [&](unsigned char c) {
        if (xml && c < 0x20) return c == '\t' || c == '\n' || c == '\r';
        if (xml && c == 0xEF) return false;  // may begin U+FFFE or U+FFFF
        return reference(c, context).empty();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t runStart = i;
        while (i < text.size() && isPlain(static_cast<unsigned char>(text[i]))) ++i;
        out.append(text, runStart, i - runStart);
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (const auto named = reference(c, context); !named.empty()) {
            out += named;
        } else if (c < 0x20) {
            out += kReplacementCharacter;
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            // The mask drops the lowest bit, so EF BF BE and EF BF BF both match, while U+FFFD (EF
            // BF BD) does not.
            out += kReplacementCharacter;
            // The loop's own ++i passes the third byte.
            i += 2;
        } else {
            // Another character led by EF, such as U+FF01 (EF BC 81): its remaining bytes are
            // plain and follow in the next run.
            out += static_cast<char>(c);
        }
    }
}

}  // namespace

void appendEscapedMarkup(std::string& out, std::string_view text, MarkupContext context) {
    appendEscaped(out, text, context, false);
}

void appendEscapedXML(std::string& out, std::string_view text, MarkupContext context) {
    if (isValidUTF8(text)) return appendEscaped(out, text, context, true);
    // The repaired copy is a temporary that lives until this call returns.
    appendEscaped(out, repairUTF8(text), context, true);
}

}  // namespace quiverbed

// Styled text without a toolkit: the text and spans over its bytes. Views turn the spans into their own text
// attributes (byte ranges), never into markup, so page text cannot change how it is drawn.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

enum class TextColourRole { standard, secondary, accent };

struct TextStyle {
    double size = 0;  // points
    bool monospace = false;
    bool italic = false;
    bool bold = false;
    TextColourRole colour = TextColourRole::standard;
    std::optional<std::string> linkURL;  // clickable only when present
    // A link's brackets: they show where its words end, and are left unread.
    bool markup = false;
    // A link's address and kind, drawn after its words: read with them, as a sighted reader sees them.
    bool annotation = false;

    bool operator==(const TextStyle&) const = default;
};

struct StyledSpan {
    std::size_t start = 0;  // byte offsets into StyledText::text
    std::size_t end = 0;
    TextStyle style;

    bool operator==(const StyledSpan&) const = default;
};

struct StyledText {
    std::string text;
    std::vector<StyledSpan> spans;  // in order, adjacent, covering the text

    void append(std::string_view piece, TextStyle style) {
        if (piece.empty()) return;
        const std::size_t start = text.size();
        text += piece;
        spans.push_back({start, text.size(), std::move(style)});
    }

    std::string_view spanText(const StyledSpan& span) const {
        return std::string_view(text).substr(span.start, span.end - span.start);
    }

    // The link a caret at a byte offset stands in: the clickable span holding the character after the caret, else
    // the one just before it; none in plain text, whatever links follow.
    std::optional<std::string> linkAtCaret(std::size_t caret) const {
        for (const auto& span : spans) {
            if (span.start <= caret && caret < span.end && span.style.linkURL) return span.style.linkURL;
        }
        for (const auto& span : spans) {
            if (span.end == caret && span.style.linkURL) return span.style.linkURL;
        }
        return std::nullopt;
    }

    // What a screen reader reads: the words, each link's address and kind after its words, without the brackets.
    // The address stands apart from the words it follows, as the brackets set it apart on screen.
    std::string spokenText() const {
        std::string spoken;
        for (const auto& span : spans) {
            if (span.style.markup) continue;
            const auto piece = spanText(span);
            const bool joined = spoken.empty() || spoken.back() == ' ' || spoken.back() == '\n' || piece.front() == ' ';
            if (span.style.annotation && !joined) spoken += ' ';
            spoken += piece;
        }
        return spoken;
    }
    bool hasMarkup() const {
        for (const auto& span : spans) {
            if (span.style.markup || span.style.annotation) return true;
        }
        return false;
    }

    bool operator==(const StyledText&) const = default;
};

}  // namespace quiverleaf

#include "QuiverbedCore/Export/MarkdownEmphasis.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

constexpr std::string_view kStrongDelimiter = "**";
constexpr std::string_view kEmphasisDelimiter = "*";

// CommonMark's white space and punctuation for the flanking rules; symbols count as punctuation only
// in the later versions of the rules, so both readings are checked.
bool isFlankingWhiteSpace(std::string_view character) {
    if (character.empty()) return true;  // the edge of a line
    const char32_t c = toScalars(character).front();
    return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' ||
           u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isFlankingPunctuation(std::string_view character, bool symbolsCount) {
    if (character.empty()) return false;
    const char32_t c = toScalars(character).front();
    if (c < 0x80) return std::ispunct(static_cast<int>(c)) != 0;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & U_GC_P_MASK) != 0 || (symbolsCount && (mask & U_GC_S_MASK) != 0);
}

// Whether a delimiter between these two characters is left-flanking (it can open) under one reading.
bool isLeftFlanking(std::string_view previous, std::string_view next, bool symbolsCount) {
    if (isFlankingWhiteSpace(next)) return false;
    return !isFlankingPunctuation(next, symbolsCount) || isFlankingWhiteSpace(previous) ||
           isFlankingPunctuation(previous, symbolsCount);
}

// Opens, or closes, under both readings; a right-flanking delimiter is a left-flanking one seen backwards.
bool canOpen(std::string_view previous, std::string_view next) {
    return isLeftFlanking(previous, next, false) && isLeftFlanking(previous, next, true);
}

bool canClose(std::string_view previous, std::string_view next) { return canOpen(next, previous); }

// Could close under either reading.
bool mayClose(std::string_view previous, std::string_view next) {
    return isLeftFlanking(next, previous, false) || isLeftFlanking(next, previous, true);
}

struct EmphasisSpan {
    std::size_t begin, end;  // pieces [begin, end)
    bool strong;
};

// The stretches of pieces that carry one style, without white pieces at their edges and never across a
// hard break.
void addStyleSpans(const std::vector<InlinePiece>& pieces, bool strong, std::vector<EmphasisSpan>& spans) {
    auto carries = [&](const InlinePiece& piece) {
        return !piece.lineBreak && (strong ? piece.strong : piece.emphasis);
    };
    for (std::size_t i = 0; i < pieces.size();) {
        if (!carries(pieces[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < pieces.size() && carries(pieces[end])) ++end;
        std::size_t begin = i, last = end;
        while (begin < last && pieces[begin].white) ++begin;
        while (last > begin && pieces[last - 1].white) --last;
        if (begin < last) spans.push_back({begin, last, strong});
        i = end;
    }
}

// The spans to write, properly nested: a span that begins inside another and ends after it is cut where
// the other ends. A span is left out when its delimiters would touch those of a span that just closed, or
// when a reader could not open or close it between the characters around it.
std::vector<EmphasisSpan> emphasisSpans(const std::vector<InlinePiece>& pieces, std::string_view before,
                                        std::string_view after) {
    std::vector<EmphasisSpan> queue;
    addStyleSpans(pieces, true, queue);
    addStyleSpans(pieces, false, queue);
    // Outer spans first: earlier begin, then later end, then emphasis around strong emphasis.
    auto outerFirst = [](const EmphasisSpan& a, const EmphasisSpan& b) {
        if (a.begin != b.begin) return a.begin < b.begin;
        if (a.end != b.end) return a.end > b.end;
        return !a.strong && b.strong;
    };
    std::sort(queue.begin(), queue.end(), outerFirst);

    std::vector<EmphasisSpan> nested;
    std::vector<EmphasisSpan> open;
    for (std::size_t k = 0; k < queue.size(); ++k) {
        EmphasisSpan span = queue[k];
        while (!open.empty() && open.back().end <= span.begin) open.pop_back();
        if (!open.empty() && open.back().end < span.end) {
            EmphasisSpan rest{open.back().end, span.end, span.strong};
            while (rest.begin < rest.end && pieces[rest.begin].white) ++rest.begin;
            if (rest.begin < rest.end) {
                queue.insert(std::upper_bound(queue.begin() + static_cast<std::ptrdiff_t>(k) + 1, queue.end(), rest,
                                              outerFirst),
                             rest);
            }
            span.end = open.back().end;
            while (span.end > span.begin && pieces[span.end - 1].white) --span.end;
            if (span.begin == span.end) continue;
        }
        nested.push_back(span);
        open.push_back(span);
    }

    auto characterBefore = [&](std::size_t index) -> std::string_view {
        if (index == 0) return lastCharacter(before);
        return pieces[index - 1].lineBreak ? std::string_view() : lastCharacter(pieces[index - 1].text);
    };
    auto characterAfter = [&](std::size_t index) -> std::string_view {
        return index == pieces.size() ? firstCharacter(after) : firstCharacter(pieces[index].text);
    };
    std::vector<bool> closesAt(pieces.size() + 1, false);
    std::vector<EmphasisSpan> kept, enclosing;
    for (const auto& span : nested) {
        while (!enclosing.empty() && enclosing.back().end <= span.begin) enclosing.pop_back();
        if (closesAt[span.begin]) continue;
        const auto previous = characterBefore(span.begin), next = characterAfter(span.begin);
        if (!canOpen(previous, next)) continue;
        // Delimiters that could also close would close the span around this one instead.
        if (!enclosing.empty() && enclosing.back().begin < span.begin && mayClose(previous, next)) continue;
        if (!canClose(lastCharacter(pieces[span.end - 1].text), characterAfter(span.end))) continue;
        kept.push_back(span);
        enclosing.push_back(span);
        closesAt[span.end] = true;
    }
    return kept;
}

}  // namespace

std::string_view firstCharacter(std::string_view text) {
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return text.substr(0, std::min(length, text.size()));
}

std::string_view lastCharacter(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    }
    return text.substr(start);
}

std::string emphasized(const std::vector<InlinePiece>& pieces, std::string_view before, std::string_view after) {
    const auto spans = emphasisSpans(pieces, before, after);

    // Spans nest, so at each place the spans that end close innermost first and those that begin open
    // outermost first; no span begins where another ends.
    std::vector<std::vector<const EmphasisSpan*>> opening(pieces.size() + 1), closing(pieces.size() + 1);
    for (const auto& span : spans) {
        opening[span.begin].push_back(&span);
        closing[span.end].insert(closing[span.end].begin(), &span);
    }
    std::string rendered;
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
        for (const auto* span : closing[i]) rendered += span->strong ? kStrongDelimiter : kEmphasisDelimiter;
        for (const auto* span : opening[i]) rendered += span->strong ? kStrongDelimiter : kEmphasisDelimiter;
        if (i < pieces.size()) rendered += pieces[i].text;
    }
    return rendered;
}

}  // namespace quiverbed::SnapshotExporter

/*
 * Turns the inline runs of one block into Markdown text. renderInline collapses white space with
 * normalizedRuns, cuts the result into groups that belong to one link or to none, and takes the
 * link styles off; renderRuns then writes each stretch through inlinePieces, emphasized and
 * guardLineStarts. White space must be collapsed before the cutting, since a stretch that crosses
 * runs ends up in the run it began in and emptied runs vanish. Line breaks are known by their DOM
 * evidence and the caller's set of node ids, not by a line feed in the text alone.
 */
#include "QuiverbedCore/Export/MarkdownInlineRuns.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "QuiverbedCore/Export/MarkdownCode.h"
#include "QuiverbedCore/Export/MarkdownEmphasis.h"
#include "QuiverbedCore/Export/MarkdownEscaping.h"
#include "QuiverbedCore/Export/MarkdownLinks.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

// Two blanks before the line feed are what makes a Markdown reader break the line.
constexpr std::string_view kHardBreak = "  \n";

// Counts U+0020 only; for a text of blanks alone the count is the whole size, which callers use to
// tell that a run has no text.
std::size_t leadingBlanks(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && text[count] == ' ') ++count;
    return count;
}

// Also counts the whole of an all-blank text, so a caller that adds this to leadingBlanks must
// rule that case out first.
std::size_t trailingBlanks(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && text[text.size() - 1 - count] == ' ') ++count;
    return count;
}

bool isLineBreakRun(const InlineRun& run, const NodeIDSet& lineBreakNodeIDs) {
    const auto* dom = std::get_if<EvidenceReference::DOM>(&run.evidence.value);
    return dom && lineBreakNodeIDs.contains(dom->nodeID);
}

// Points into the style itself, so the result lasts only as long as the run's styles stay
// unchanged.
const std::string* linkNodeID(const InlineRun::Style& style) {
    const auto* link = std::get_if<InlineRun::Style::Link>(&style.value);
    return link ? &link->nodeID : nullptr;
}

bool carriesLink(const InlineRun& run) {
    return std::any_of(run.styles.begin(), run.styles.end(),
                       [](const InlineRun::Style& style) { return linkNodeID(style) != nullptr; });
}

bool carriesLink(const InlineRun& run, const std::string& nodeID) {
    return std::any_of(run.styles.begin(), run.styles.end(), [&](const InlineRun::Style& style) {
        const auto* id = linkNodeID(style);
        return id && *id == nodeID;
    });
}

// Each run becomes its leading white space, its escaped text or code span, and its trailing white space. Line
// starts are guarded once the runs are written together, as a line may begin in one run and go on in the next.
std::vector<InlinePiece> inlinePieces(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs,
                                      bool writeAddresses) {
    using Style = InlineRun::Style;
    std::vector<InlinePiece> pieces;
    for (const auto& run : runs) {
        if (run.text == "\n" && isLineBreakRun(run, lineBreakNodeIDs)) {
            // A break stands outside strong and emphasis whatever its own styles, and only this
            // piece sets the last flag.
            pieces.push_back({std::string(kHardBreak), false, false, true, true});
            continue;
        }
        auto has = [&](auto style) {
            return std::any_of(run.styles.begin(), run.styles.end(), [](const Style& each) {
                return std::holds_alternative<decltype(style)>(each.value);
            });
        };
        const bool strong = has(Style::Strong{}), emphasis = has(Style::Emphasis{}), code = has(Style::Code{});
        const std::string_view text = run.text;
        const std::size_t leading = leadingBlanks(text);
        // Without this case an all-blank text would be counted from both ends and written twice. A
        // link's run that renderInline has emptied passes here as an empty piece.
        if (leading == text.size()) {
            pieces.push_back({std::string(text), strong, emphasis, true, false});
            continue;
        }
        const std::size_t trailing = trailingBlanks(text);
        const std::string_view core = text.substr(leading, text.size() - leading - trailing);
        const std::string inner = code ? inlineCode(core) : escapeCharacters(core, writeAddresses);
        // White space that a span must not begin or end with, no-break spaces included, stays outside it.
        const std::string_view visible = code ? std::string_view(inner) : trimUnicodeWhiteSpace(inner);
        // An empty view gives no usable offset; the whole of inner then counts as white space
        // before, and nothing of it is left for after.
        const std::size_t visibleStart =
            visible.empty() ? inner.size() : static_cast<std::size_t>(visible.data() - inner.data());
        const std::string whiteBefore = std::string(text.substr(0, leading)) + inner.substr(0, visibleStart);
        const std::string whiteAfter =
            inner.substr(visibleStart + visible.size()) + std::string(text.substr(text.size() - trailing));
        if (!whiteBefore.empty()) pieces.push_back({whiteBefore, strong, emphasis, true, false});
        if (!visible.empty()) pieces.push_back({std::string(visible), strong, emphasis, false, false});
        if (!whiteAfter.empty()) pieces.push_back({whiteAfter, strong, emphasis, true, false});
    }
    return pieces;
}

}  // namespace

std::vector<InlineRun> normalizedRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs) {
    // Copies start with empty texts but stay index for index with runs until the final erase, so
    // pendingIndex and i serve for both.
    std::vector<InlineRun> copies;
    copies.reserve(runs.size());
    for (const auto& run : runs) copies.push_back(InlineRun{{}, run.styles, run.evidence, run.visibilityHints});

    bool pending = false, hasContent = false, afterBreak = false;
    std::size_t pendingIndex = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (isLineBreakRun(runs[i], lineBreakNodeIDs)) {
            copies[i].text = "\n";
            pending = false;  // white space before a break is dropped
            hasContent = afterBreak = true;
            continue;
        }
        for (auto character : graphemeClusters(runs[i].text)) {
            // Only one-byte clusters can be white space here, so a no-break space, two bytes in
            // UTF-8, is kept as text.
            if (character.size() == 1 && isHTMLWhitespace(character[0])) {
                if (!pending) {
                    pending = true;
                    // A stretch that crosses runs belongs to the run it began in: "a " and " b"
                    // become "a " and "b".
                    pendingIndex = i;
                }
                continue;
            }
            if (pending) {
                // Written only once text follows, so a trailing stretch is never written. Nothing
                // was added after pendingIndex in the meantime, so appending there keeps the
                // order.
                if (hasContent && !afterBreak) copies[pendingIndex].text += ' ';
                pending = false;
            }
            copies[i].text += character;
            hasContent = true;
            afterBreak = false;
        }
    }
    std::erase_if(copies, [](const InlineRun& run) { return run.text.empty(); });
    return copies;
}

std::string renderRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs, std::string_view before,
                       std::string_view after, bool linkText) {
    const auto pieces = inlinePieces(runs, lineBreakNodeIDs, !linkText);
    std::string rendered = emphasized(pieces, before, after);
    guardLineStarts(rendered, before.empty());
    return rendered;
}

std::string renderInline(const std::vector<InlineRun>& runs, bool raw, const LinkDestinations& linkDestinations,
                         const NodeIDSet& lineBreakNodeIDs, bool atLineStart) {
    std::string rendered;
    // Preformatted text keeps its white space, and neither escaping nor emphasis is applied.
    if (raw) {
        for (const auto& run : runs) rendered += run.text;
        return rendered;
    }
    auto normalized = normalizedRuns(runs, lineBreakNodeIDs);
    auto slice = [&](std::size_t begin, std::size_t end) {
        return std::vector<InlineRun>(normalized.begin() + static_cast<std::ptrdiff_t>(begin),
                                      normalized.begin() + static_cast<std::ptrdiff_t>(end));
    };

    // The groups of runs that belong to one link, or to none; a group written as a link has its destination.
    struct Group {
        // Runs from begin up to but not including end; never empty.
        std::size_t begin, end;
        std::optional<std::string_view> destination;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < normalized.size();) {
        const std::string* linkID = nullptr;
        for (const auto& style : normalized[i].styles) {
            if ((linkID = linkNodeID(style))) break;
        }
        Group group{i, i + 1, std::nullopt};
        bool hasText = leadingBlanks(normalized[i].text) < normalized[i].text.size();
        for (; group.end < normalized.size(); ++group.end) {
            const auto& run = normalized[group.end];
            // A link's group goes on while runs carry the same link; a group without one ends at
            // the first run with any link.
            if (linkID ? !carriesLink(run, *linkID) : carriesLink(run)) break;
            hasText = hasText || leadingBlanks(run.text) < run.text.size();
        }
        // A link with blanks alone, or with a destination that is absent or not linkable, keeps
        // its text but gets no link markup.
        if (linkID && hasText) {
            const auto found = linkDestinations.find(*linkID);
            if (found != linkDestinations.end() && isLinkableDestination(found->second)) {
                group.destination = found->second;
            }
        }
        groups.push_back(group);
        i = group.end;
    }
    // Only now, as linkID pointed into these styles and the grouping read them.
    for (auto& run : normalized) {
        std::erase_if(run.styles, [](const InlineRun::Style& style) { return linkNodeID(style) != nullptr; });
    }

    // Runs outside written links are rendered together, so that emphasis sees its real neighbours.
    std::size_t lastLinkEnd = std::string::npos;
    for (std::size_t g = 0; g < groups.size();) {
        if (!groups[g].destination) {
            std::size_t next = g;
            while (next < groups.size() && !groups[next].destination) ++next;
            std::string_view after;
            // The character emphasis will meet next: a link's own leading blank is written ahead
            // of its bracket.
            if (next < groups.size()) after = normalized[groups[next].begin].text.starts_with(' ') ? " " : "[";
            // Text after other text on its line: a blank, as far as emphasis and line starts go.
            const std::string_view before = rendered.empty() && !atLineStart ? " " : lastCharacter(rendered);
            rendered += renderRuns(slice(groups[g].begin, groups[next - 1].end), lineBreakNodeIDs, before, after);
            g = next;
            continue;
        }
        auto group = slice(groups[g].begin, groups[g].end);
        // Blanks at the link's edges move outside the brackets: "see" and a linked " docs" give
        // "see", a blank, then "[docs]" and its destination. hasText makes sure the two cuts leave
        // something.
        const std::size_t leading = leadingBlanks(group.front().text);
        group.front().text.erase(0, leading);
        const std::size_t trailing = trailingBlanks(group.back().text);
        group.back().text.erase(group.back().text.size() - trailing);
        const std::string inner = renderRuns(group, lineBreakNodeIDs, "[", "]", true);
        // Two links written back to back would read as one: a blank keeps them apart.
        if (leading == 0 && lastLinkEnd == rendered.size()) rendered += ' ';
        rendered.append(leading, ' ').append(linkMarkup(inner, *groups[g].destination));
        // Taken before the trailing blanks, so that a link followed by a blank no longer matches
        // and no second one is added.
        lastLinkEnd = rendered.size();
        rendered.append(trailing, ' ');
        ++g;
    }
    return rendered;
}

}  // namespace quiverbed::SnapshotExporter

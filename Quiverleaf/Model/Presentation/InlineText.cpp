/*
 * Turns a block's runs into display runs in two passes. The first walks all characters as one
 * stream, so white space collapses across run borders, and collects the new text of each run. The
 * second compares neighbours among the runs that kept some text and adds a space where different
 * links or controls would touch.
 */
#include "Quiverleaf/Model/Presentation/InlineText.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/InlineRunLink.h"

namespace quiverleaf {

namespace {

// The characters a browser collapses; the spacing between neighbours asks the wider Unicode property instead.
bool isCollapsibleWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A run without a DOM reference in its evidence cannot be a line break, and it has no group
// either.
bool isLineBreak(const InlineRun& run, const IDSet& lineBreakNodeIDs) {
    auto dom = domReference(run.evidence);
    return dom && lineBreakNodeIDs.contains(dom->nodeID);
}

const std::string* groupOf(const InlineRun& run, const IDMap& groups) {
    auto dom = domReference(run.evidence);
    if (!dom) return nullptr;
    auto found = groups.find(dom->nodeID);
    return found == groups.end() ? nullptr : &found->second;
}

// Compares the ids and not the pointers. Two missing keys are the same, while a missing and a
// present one differ, so a link next to plain text counts as a change.
bool sameKey(const std::string* a, const std::string* b) { return a && b ? *a == *b : a == b; }

// Steps back over at most three UTF-8 continuation bytes to the start of the last character. The
// text must not be empty.
char32_t lastScalar(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return quiverbed::toScalars(text.substr(start)).back();
}

// Four bytes hold the longest UTF-8 character; a following one may be cut off, but just the front
// is used. The text must not be empty here either.
char32_t firstScalar(std::string_view text) { return quiverbed::toScalars(text.substr(0, 4)).front(); }

}  // namespace

bool ReaderPresentation::runShowsText(const InlineRun& run, const IDSet& lineBreakNodeIDs) {
    return isLineBreak(run, lineBreakNodeIDs) ||
           std::any_of(run.text.begin(), run.text.end(), [](char c) { return !isCollapsibleWhiteSpace(c); });
}

std::vector<InlineRun> ReaderPresentation::inlineText(const std::vector<InlineRun>& runs, bool preservingWhiteSpace,
                                                      const IDSet& lineBreakNodeIDs, bool separatingLinks,
                                                      const IDMap& linkGroups, const IDMap& controlGroups) {
    if (preservingWhiteSpace) return runs;

    // A stretch of white space becomes one space in the run where it began, and only between two visible
    // characters: never at the start, the end or next to a line break.
    std::vector<std::string> texts(runs.size());
    constexpr std::size_t kNoSpace = std::numeric_limits<std::size_t>::max();
    // Holds the index of the run where the open stretch of white space began. For "a " followed by
    // " b" it stays 0 until the b arrives, which gives "a " and "b".
    std::size_t pendingSpace = kNoSpace;
    bool emitted = false;
    bool lastWasBreak = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (isLineBreak(runs[i], lineBreakNodeIDs)) {
            // The break replaces whatever text the run had, and clearing the pending space drops
            // white space before it.
            texts[i] = "\n";
            pendingSpace = kNoSpace;
            emitted = true;
            lastWasBreak = true;
            continue;
        }
        for (char c : runs[i].text) {
            if (isCollapsibleWhiteSpace(c)) {
                if (pendingSpace == kNoSpace) pendingSpace = i;
                continue;
            }
            if (pendingSpace != kNoSpace) {
                // The space is written when the next visible character arrives, so white space at
                // the end of the block is never written.
                if (emitted && !lastWasBreak) texts[pendingSpace] += ' ';
                pendingSpace = kNoSpace;
            }
            texts[i] += c;
            emitted = true;
            lastWasBreak = false;
        }
    }

    std::vector<InlineRun> display;
    display.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Dropping empty runs makes the remaining ones true neighbours and guarantees the
        // non-empty texts that lastScalar and firstScalar need.
        if (texts[i].empty()) continue;
        InlineRun run{std::move(texts[i]), runs[i].styles, runs[i].evidence, runs[i].visibilityHints};
        display.push_back(std::move(run));
    }

    // Neighbours whose texts touch although they belong to different controls, or different navigation items,
    // would read as one word.
    for (std::size_t i = 1; i < display.size(); ++i) {
        const InlineRun& earlier = display[i - 1];
        InlineRun& later = display[i];
        // A group takes precedence over the link's own id, so runs of different links in one group
        // stay unseparated.
        const std::string* earlierLink = groupOf(earlier, linkGroups);
        if (!earlierLink) earlierLink = linkNodeID(earlier);
        const std::string* laterLink = groupOf(later, linkGroups);
        if (!laterLink) laterLink = linkNodeID(later);
        const bool linksDiffer = separatingLinks && !sameKey(earlierLink, laterLink);
        const bool controlsDiffer = !sameKey(groupOf(earlier, controlGroups), groupOf(later, controlGroups));
        if (!linksDiffer && !controlsDiffer) continue;
        // This also covers the "\n" of a line break and characters such as the no-break space,
        // which collapsing keeps but which already separate words.
        if (quiverbed::isUnicodeWhiteSpace(lastScalar(earlier.text)) ||
            quiverbed::isUnicodeWhiteSpace(firstScalar(later.text))) {
            continue;
        }
        // The space goes to the front of the later run, so the last character that the next pair
        // looks at is unchanged.
        later.text.insert(0, 1, ' ');
    }
    return display;
}

}  // namespace quiverleaf

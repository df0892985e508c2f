#include "Quiverleaf/Model/Presentation/TextPieces.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "Quiverleaf/Model/Presentation/BlockSplits.h"
#include "Quiverleaf/Model/Presentation/InlineRunLink.h"

namespace quiverleaf::TextPieces {

namespace {

bool isCollapsibleWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes a text shows: a stretch of white space as one, as a browser collapses it.
struct ShownLength {
    bool preformatted = false;
    std::size_t bytes = 0;
    bool inSpace = false;

    void add(char c) {
        if (!preformatted && isCollapsibleWhiteSpace(c)) {
            if (!inSpace) ++bytes;
            inSpace = true;
            return;
        }
        inSpace = false;
        ++bytes;
    }
    void add(std::string_view text) {
        for (char c : text) add(c);
    }
};

// Sentence ends that need no space after them: the full stops of Chinese and Japanese.
bool endsSentenceWithoutSpace(std::string_view text, std::size_t end) {
    for (std::string_view stop : {"\u3002", "\uFF01", "\uFF1F"}) {
        if (end >= stop.size() && text.substr(end - stop.size(), stop.size()) == stop) return true;
    }
    return false;
}

// Where the text is cut so that what comes before stays within `room` shown bytes after `shown`: the last break
// that fits, a sentence's end when one lies in the later half; zero when none fits. `resume` is where the rest
// starts: past a preformatted text's line break, at the white space of other text (dropped at a row's start).
struct Cut {
    std::size_t end = 0;
    std::size_t resume = 0;
};

Cut cutWithin(std::string_view text, ShownLength shown, std::size_t room, bool preformatted) {
    const std::size_t limit = shown.bytes + room;
    Cut lastBreak, lastSentence;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (preformatted ? c == '\n' : isCollapsibleWhiteSpace(c) && !shown.inSpace) {
            if (shown.bytes > limit) break;
            const Cut cut{at, preformatted ? at + 1 : at};
            if (at > 0) lastBreak = cut;
            if (!preformatted && at > 0 && (text[at - 1] == '.' || text[at - 1] == '!' || text[at - 1] == '?') &&
                shown.bytes * 2 >= limit) {
                lastSentence = cut;
            }
        } else if (!preformatted && endsSentenceWithoutSpace(text, at) && shown.bytes <= limit &&
                   shown.bytes * 2 >= limit) {
            lastSentence = lastBreak = Cut{at, at};
        }
        shown.add(c);
        if (shown.bytes > limit) break;
    }
    if (lastSentence.end > 0) return lastSentence;
    return lastBreak;
}

// A cut between characters where the text has no break: within the room, never inside a character's bytes.
Cut cutBetweenCharacters(std::string_view text, std::size_t room) {
    std::size_t end = std::min(room, text.size());
    while (end > 0 && end < text.size() && isContinuationByte(text[end])) --end;
    if (end == 0) {
        end = 1;
        while (end < text.size() && isContinuationByte(text[end])) ++end;
    }
    return {end, end};
}

class Cutter {
public:
    explicit Cutter(bool preformatted) : preformatted_(preformatted) { startPiece(); }

    void add(const InlineRun& run) {
        const std::string* link = linkNodeID(run);
        const bool newLink = link && (!lastLink_ || *link != *lastLink_);
        lastLink_ = link;
        if (newLink) {
            if (links_ == kMaximumLinks) closePiece();
            ++links_;
        }
        std::string_view rest = run.text;
        ShownLength whole{preformatted_, shown_.bytes, shown_.inSpace};
        whole.add(rest);
        if (whole.bytes <= kMaximumBytes) {
            append(run, rest);
            return;
        }
        // A link's words stay on one row: the row before ends where the link starts.
        if (link) {
            if (!pieces_.back().empty()) {
                closePiece();
                links_ = 1;
            }
            append(run, rest);
            return;
        }
        while (!rest.empty()) {
            ShownLength tail{preformatted_, shown_.bytes, shown_.inSpace};
            tail.add(rest);
            if (tail.bytes <= kMaximumBytes) break;
            Cut cut = cutWithin(rest, shown_, kMaximumBytes - std::min(shown_.bytes, kMaximumBytes), preformatted_);
            if (cut.end == 0 && cut.resume == 0) {
                // No break fits after what the piece holds: the next piece starts with the run.
                if (shown_.bytes > 0) {
                    closePiece();
                    continue;
                }
                cut = cutBetweenCharacters(rest, kMaximumBytes);
            }
            append(run, rest.substr(0, cut.end));
            rest.remove_prefix(cut.resume);
            closePiece();
        }
        append(run, rest);
    }

    std::vector<std::vector<InlineRun>> take() {
        if (pieces_.size() > 1 && pieces_.back().empty()) pieces_.pop_back();
        return std::move(pieces_);
    }

private:
    void startPiece() {
        pieces_.emplace_back();
        shown_ = ShownLength{preformatted_};
        links_ = 0;
    }
    void closePiece() {
        if (!pieces_.back().empty()) startPiece();
    }
    void append(const InlineRun& run, std::string_view text) {
        if (text.empty()) return;
        InlineRun piece{std::string(text), run.styles, run.evidence, run.visibilityHints};
        pieces_.back().push_back(std::move(piece));
        shown_.add(text);
    }

    bool preformatted_;
    std::vector<std::vector<InlineRun>> pieces_;
    ShownLength shown_;
    std::size_t links_ = 0;
    const std::string* lastLink_ = nullptr;
};

// Most blocks fit at a glance: fewer bytes than the bound, fewer links than the bound.
bool fitsWhole(const std::vector<InlineRun>& runs) {
    std::size_t bytes = 0, links = 0;
    const std::string* lastLink = nullptr;
    for (const auto& run : runs) {
        bytes += run.text.size();
        const std::string* link = linkNodeID(run);
        if (link && (!lastLink || *link != *lastLink)) ++links;
        lastLink = link;
        if (bytes > kMaximumBytes || links > kMaximumLinks) return false;
    }
    return true;
}

}  // namespace

std::vector<std::vector<InlineRun>> pieces(const std::vector<InlineRun>& runs, bool preformatted) {
    if (fitsWhole(runs)) return {runs};
    Cutter cutter(preformatted);
    for (const auto& run : runs) cutter.add(run);
    return cutter.take();
}

namespace {

ReaderContentItem& itemOf(ReaderContentItem& item) { return item; }
ReaderContentItem& itemOf(ReaderPlacedItem& entry) { return entry.item; }
ReaderPlacedItem withItem(const ReaderPlacedItem& entry, ReaderContentItem item) { return {std::move(item), entry.place}; }
ReaderContentItem withItem(const ReaderContentItem&, ReaderContentItem item) { return item; }

template <typename Entry>
std::vector<Entry> splitItems(std::vector<Entry> items) {
    using Kind = ContentBlock::Kind;
    // Segments added to each block cut so far: its later items move on by as many.
    std::unordered_map<std::string, std::int64_t> added;
    std::vector<Entry> result;
    result.reserve(items.size());
    for (auto& entry : items) {
        const auto* part = itemOf(entry).asBlock();
        if (!part || std::holds_alternative<Kind::Heading>(part->block().kind.value) || fitsWhole(part->block().runs)) {
            if (part && !added.empty()) {
                if (const auto found = added.find(part->block().id); found != added.end()) {
                    auto moved = *part;
                    moved.segment += found->second;
                    itemOf(entry).value = std::move(moved);
                }
            }
            result.push_back(std::move(entry));
            continue;
        }
        const ContentBlock& block = part->block();
        auto cut = pieces(block.runs, std::holds_alternative<Kind::Preformatted>(block.kind.value));
        if (cut.size() == 1 && !added.contains(block.id)) {
            // Long only in the white space a browser collapses.
            result.push_back(std::move(entry));
            continue;
        }
        auto& shift = added[block.id];
        const std::int64_t first = part->segment + shift;
        shift += static_cast<std::int64_t>(cut.size()) - 1;
        for (std::size_t index = 0; index < cut.size(); ++index) {
            auto item = ReaderContentItem::block(BlockSplits::withRuns(block, std::move(cut[index])),
                                                 first + static_cast<std::int64_t>(index));
            std::get<ReaderContentItem::Block>(item.value).continues = index + 1 < cut.size() || part->continues;
            result.push_back(withItem(entry, std::move(item)));
        }
    }
    return result;
}

}  // namespace

std::vector<ReaderPlacedItem> split(std::vector<ReaderPlacedItem> items) { return splitItems(std::move(items)); }
std::vector<ReaderContentItem> split(std::vector<ReaderContentItem> items) { return splitItems(std::move(items)); }

}  // namespace quiverleaf::TextPieces

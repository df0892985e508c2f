/*
 * Turns tag-name text into small enum values, then does so once for each node of a document. A
 * table built at compile time is indexed by length and first letter, and classify() lower-cases a
 * name only when it has to before looking it up there. The constructor walks the nodes in order
 * and stores one entry per node, reusing the previous answer when the same text storage comes
 * round again. Names not in the table come out as `other`, so nothing here reports failure.
 */
#include "QuiverbedCore/Extract/ElementNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

using Row = std::pair<std::string_view, ElementName>;

// The only source of names for the lookup: an enum value without a row here is never returned by
// classify(). Row order is free, because kTable regroups the rows.
constexpr std::array kNames{
    Row{"a", ElementName::a},
    Row{"area", ElementName::area},
    Row{"article", ElementName::article},
    Row{"aside", ElementName::aside},
    Row{"astro-island", ElementName::astroIsland},
    Row{"b", ElementName::b},
    Row{"blockquote", ElementName::blockquote},
    Row{"body", ElementName::body},
    Row{"br", ElementName::br},
    Row{"canvas", ElementName::canvas},
    Row{"cite", ElementName::cite},
    Row{"code", ElementName::code},
    Row{"dfn", ElementName::dfn},
    Row{"div", ElementName::div},
    Row{"em", ElementName::em},
    Row{"figcaption", ElementName::figcaption},
    Row{"figure", ElementName::figure},
    Row{"footer", ElementName::footer},
    Row{"h1", ElementName::h1},
    Row{"h2", ElementName::h2},
    Row{"h3", ElementName::h3},
    Row{"h4", ElementName::h4},
    Row{"h5", ElementName::h5},
    Row{"h6", ElementName::h6},
    Row{"head", ElementName::head},
    Row{"header", ElementName::header},
    Row{"html", ElementName::html},
    Row{"i", ElementName::i},
    Row{"iframe", ElementName::iframe},
    Row{"img", ElementName::img},
    Row{"li", ElementName::li},
    Row{"link", ElementName::link},
    Row{"main", ElementName::main},
    Row{"math", ElementName::math},
    Row{"meta", ElementName::meta},
    Row{"nav", ElementName::nav},
    Row{"noscript", ElementName::noscript},
    Row{"object", ElementName::object},
    Row{"ol", ElementName::ol},
    Row{"p", ElementName::p},
    Row{"picture", ElementName::picture},
    Row{"pre", ElementName::pre},
    Row{"script", ElementName::script},
    Row{"section", ElementName::section},
    Row{"source", ElementName::source},
    Row{"strong", ElementName::strong},
    Row{"style", ElementName::style},
    Row{"svg", ElementName::svg},
    Row{"table", ElementName::table},
    Row{"td", ElementName::td},
    Row{"template", ElementName::template_},
    Row{"th", ElementName::th},
    Row{"title", ElementName::title},
    Row{"tr", ElementName::tr},
    Row{"ul", ElementName::ul},
};

// Bounds both the bucket table and the lookup, so it must grow with any longer name added above.
constexpr std::size_t kLongestName = 12;  // "astro-island"

// A row that broke these conditions would fit no bucket and could never be found, so the build
// stops instead.
static_assert(std::all_of(kNames.begin(), kNames.end(), [](const Row& row) {
    return !row.first.empty() && row.first.size() <= kLongestName && row.first.front() >= 'a' &&
           row.first.front() <= 'z';
}));

// The names grouped by length and first letter, so a lookup compares a name with the one to three names that
// share both instead of bisecting them all.
struct NameTable {
    // A half-open range of indexes into rows; begin equal to end means no name has that length and
    // letter. One byte is enough while the table holds at most 255 names.
    struct Bucket {
        std::uint8_t begin = 0;
        std::uint8_t end = 0;
    };
    std::array<Row, kNames.size()> rows{};
    // Indexed by the length itself, hence the extra element; the one for length 0 stays unused.
    std::array<std::array<Bucket, 26>, kLongestName + 1> buckets{};
};

// Fills rows length by length and letter by letter, so each bucket is contiguous. Length 1 puts a,
// b, i and p at 0 to 3: the bucket for "b" is 1 to 2, and the one for "c" is 2 to 2, empty.
constexpr NameTable kTable = [] {
    NameTable table;
    std::size_t next = 0;
    for (std::size_t size = 1; size <= kLongestName; ++size) {
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            auto& bucket = table.buckets[size][static_cast<std::size_t>(letter - 'a')];
            bucket.begin = static_cast<std::uint8_t>(next);
            for (const Row& row : kNames) {
                if (row.first.size() == size && row.first.front() == letter) table.rows[next++] = row;
            }
            bucket.end = static_cast<std::uint8_t>(next);
        }
    }
    return table;
}();

// Expects lower-cased text; a capital first letter gives `other`. The two checks also keep both
// bucket indexes in range.
ElementName lookUp(std::string_view lowercaseName) {
    if (lowercaseName.empty() || lowercaseName.size() > kLongestName) return ElementName::other;
    const char first = lowercaseName.front();
    if (first < 'a' || first > 'z') return ElementName::other;
    const auto bucket = kTable.buckets[lowercaseName.size()][static_cast<std::size_t>(first - 'a')];
    for (std::size_t at = bucket.begin; at < bucket.end; ++at) {
        if (kTable.rows[at].first == lowercaseName) return kTable.rows[at].second;
    }
    return ElementName::other;
}

}  // namespace

ElementName ElementNames::classify(std::string_view name) {
    bool lowercaseASCII = true;
    bool ascii = true;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) ascii = false;
        if (byte >= 0x80 || (c >= 'A' && c <= 'Z')) lowercaseASCII = false;
    }
    if (lowercaseASCII) return lookUp(name);
    // Past ASCII, full lower-casing can fold a letter into ASCII (the Kelvin sign into "k").
    if (!ascii) return lookUp(toLowercase(name));
    // ASCII lower-casing keeps the length, so a longer name can be refused before a copy is made.
    // The path above cannot do this: a three-byte Kelvin sign shrinks to one byte.
    if (name.size() > kLongestName) return ElementName::other;
    return lookUp(toASCIILowercase(name));
}

ElementNames::ElementNames(const ParsedDocument& document) {
    // A parsed page keeps one copy of each tag name, so a name is mostly met again at the same address; the
    // texts do not change while they are read, so a name seen at an address classifies as it did before.
    struct Remembered {
        const char* data = nullptr;
        std::size_t size = 0;
        ElementName name = ElementName::other;
    };
    // Each address maps to one slot, and a collision merely overwrites it, costing another
    // classify() call but never a wrong name.
    std::array<Remembered, 64> remembered{};
    entries_.reserve(document.nodes.size());
    for (const ParsedNode& node : document.nodes) {
        // Text, comment and document nodes are named "#...", which no element name starts with.
        const bool unnamed = !node.name.empty() && node.name.front() == '#';
        ElementName name = ElementName::other;
        if (!unnamed) {
            const auto address = reinterpret_cast<std::uintptr_t>(node.name.data());
            // Drops the low four bits, which aligned storage tends to share, and mixes in higher
            // ones: address 0x1230 gives 0x123 ^ 0x4 = 0x127, slot 39.
            Remembered& slot = remembered[((address >> 4) ^ (address >> 10)) % remembered.size()];
            // The size is compared too, since texts of different lengths can start at one address.
            // A null pointer also marks an unused slot, so it never counts as a match.
            if (slot.data != node.name.data() || slot.size != node.name.size() || slot.data == nullptr) {
                slot = {node.name.data(), node.name.size(), classify(node.name)};
            }
            name = slot.name;
        }
        // Pushed for every node, unnamed ones included, so that an entry's index stays the node's
        // position.
        entries_.push_back(Entry{name, node.kind});
    }
}

}  // namespace quiverbed

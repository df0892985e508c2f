#include "QuiverbedCore/Extract/ElementNames.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

using Row = std::pair<std::string_view, ElementName>;

// Sorted by name, so a lookup can bisect.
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

constexpr std::size_t kLongestName = 12;  // "astro-island"

static_assert(std::is_sorted(kNames.begin(), kNames.end(),
                             [](const Row& a, const Row& b) { return a.first < b.first; }));

ElementName lookUp(std::string_view lowercaseName) {
    const auto row = std::lower_bound(kNames.begin(), kNames.end(), lowercaseName,
                                      [](const Row& a, std::string_view name) { return a.first < name; });
    return row != kNames.end() && row->first == lowercaseName ? row->second : ElementName::other;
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
    if (lowercaseASCII) return name.size() > kLongestName ? ElementName::other : lookUp(name);
    // Past ASCII, full lower-casing can fold a letter into ASCII (the Kelvin sign into "k").
    if (!ascii) return lookUp(toLowercase(name));
    if (name.size() > kLongestName) return ElementName::other;
    return lookUp(toASCIILowercase(name));
}

ElementNames::ElementNames(const ParsedDocument& document) {
    entries_.reserve(document.nodes.size());
    for (const ParsedNode& node : document.nodes) {
        // Text, comment and document nodes are named "#...", which no element name starts with.
        const bool unnamed = !node.name.empty() && node.name.front() == '#';
        entries_.push_back(Entry{unnamed ? ElementName::other : classify(node.name), node.kind});
    }
}

}  // namespace quiverbed

/*
 * Maps tag names to enumerators and back, and answers category questions about tags, from tables
 * built at compile time. The name table and the enumeration expand from one macro list, so an
 * enumerator's value is also its index in each table. Name lookup bisects the sorted names, and
 * category lookup tests one bit of a byte per tag.
 */
#include "QuiverbedCore/HTML/HTMLTagNames.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace quiverbed {

namespace {

// The empty first entry stands for HTMLTag::unknown, whose value is zero, and keeps the other
// names level with their enumerators.
constexpr std::array<std::string_view, kHTMLTagCount> kTagNames = {
    "",
#define QUIVERBED_HTML_TAG_NAME(identifier, name) name,
    QUIVERBED_HTML_TAGS(QUIVERBED_HTML_TAG_NAME)
#undef QUIVERBED_HTML_TAG_NAME
};

constexpr bool namesAreSorted() {
    // Starts at 2 because each step compares with the entry before, and entry 0 is the blank one.
    // The strict comparison rejects duplicates as well.
    for (std::size_t i = 2; i < kTagNames.size(); ++i) {
        if (!(kTagNames[i - 1] < kTagNames[i])) return false;
    }
    return true;
}
static_assert(namesAreSorted(), "the tag list must stay sorted for the lookup");

// One bit each, so a tag can be in several categories: td is special, a scope boundary and
// thoroughly implied, which makes 1 + 2 + 8 = 11.
enum Category : std::uint8_t {
    kSpecial = 1 << 0,
    kScopeBoundary = 1 << 1,
    kImpliedEnd = 1 << 2,
    kThoroughlyImpliedEnd = 1 << 3,
};

using enum HTMLTag;

constexpr HTMLTag kSpecialTags[] = {
    address, applet,   area,     article,  aside,    base,     basefont,  bgsound, blockquote, body,     br,
    button,  caption,  center,   col,      colgroup, dd,       details,   dir,     div,        dl,       dt,
    embed,   fieldset, figcaption, figure, footer,   form,     frame,     frameset, h1,        h2,       h3,
    h4,      h5,       h6,       head,     header,   hgroup,   hr,        html,    iframe,     img,      input,
    keygen,  li,       link,     listing,  main,     marquee,  menu,      meta,    nav,        noembed,  noframes,
    noscript, object,  ol,       p,        param,    plaintext, pre,      script,  search,     section,  select,
    source,  style,    summary,  table,    tbody,    td,       template_, textarea, tfoot,     th,       thead,
    title,   tr,       track,    ul,       wbr,      xmp,
};
// A select bounds the plain scope too: a formatting element or paragraph outside it is out of reach.
constexpr HTMLTag kScopeBoundaryTags[] = {applet, caption, html, table, td, th, marquee, object, select, template_};
constexpr HTMLTag kImpliedEndTags[] = {dd, dt, li, optgroup, option, p, rb, rp, rt, rtc};
constexpr HTMLTag kThoroughlyImpliedEndTags[] = {caption, colgroup, dd,    dt,    li, optgroup, option, p,
                                                 rb,      rp,       rt,    rtc,   tbody, td,    tfoot,  th,
                                                 thead,   tr};

constexpr std::array<std::uint8_t, kHTMLTagCount> makeCategories() {
    std::array<std::uint8_t, kHTMLTagCount> categories{};
    for (HTMLTag tag : kSpecialTags) categories[static_cast<std::size_t>(tag)] |= kSpecial;
    for (HTMLTag tag : kScopeBoundaryTags) categories[static_cast<std::size_t>(tag)] |= kScopeBoundary;
    for (HTMLTag tag : kImpliedEndTags) categories[static_cast<std::size_t>(tag)] |= kImpliedEnd;
    for (HTMLTag tag : kThoroughlyImpliedEndTags) categories[static_cast<std::size_t>(tag)] |= kThoroughlyImpliedEnd;
    return categories;
}

constexpr auto kCategories = makeCategories();

bool hasCategory(HTMLTag tag, Category category) {
    const auto index = static_cast<std::size_t>(tag);
    // The bounds test makes HTMLTag::count, or a larger value, belong to no category.
    return index < kCategories.size() && (kCategories[index] & category) != 0;
}

}  // namespace

HTMLTag lookupHTMLTag(std::string_view lowercaseName) {
    const auto begin = std::next(kTagNames.begin());
    const auto found = std::lower_bound(begin, kTagNames.end(), lowercaseName);
    // The bisection gives the first name not less than the one sought, so equality still has to be
    // tested. An empty name lands on "a" and comes out as unknown.
    if (found == kTagNames.end() || *found != lowercaseName) return HTMLTag::unknown;
    return static_cast<HTMLTag>(std::distance(kTagNames.begin(), found));
}

std::string_view htmlTagName(HTMLTag tag) {
    const auto index = static_cast<std::size_t>(tag);
    return index < kTagNames.size() ? kTagNames[index] : std::string_view();
}

bool isSpecialHTMLTag(HTMLTag tag) { return hasCategory(tag, kSpecial); }
bool isScopeBoundaryHTMLTag(HTMLTag tag) { return hasCategory(tag, kScopeBoundary); }
bool isImpliedEndTag(HTMLTag tag) { return hasCategory(tag, kImpliedEnd); }
bool isThoroughlyImpliedEndTag(HTMLTag tag) { return hasCategory(tag, kThoroughlyImpliedEnd); }

// Kept apart from the category table because the answer depends on the namespace: title is special
// in SVG but not in MathML.
bool isSpecialForeignTag(HTMLNamespace elementNamespace, HTMLTag tag) {
    switch (elementNamespace) {
        case HTMLNamespace::mathML:
            return tag == mi || tag == mo || tag == mn || tag == ms || tag == mtext || tag == annotationXML;
        case HTMLNamespace::svg: return tag == foreignObject || tag == desc || tag == title;
        case HTMLNamespace::html: break;
    }
    return false;
}

}  // namespace quiverbed

/*
 * Turns the lower-case names that arrive with foreign elements and attributes into the spelling
 * and namespace SVG and MathML use, and tells which tags end foreign content. The SVG functions
 * share one binary search over two constant tables, whose order is checked at compile time.
 * Prefixed attributes such as xlink:href go through a short linear scan instead, and the break-out
 * test is a plain switch. Nothing here allocates or keeps changing state. A returned view points
 * either at a string literal or at the caller's own argument.
 */
#include "QuiverbedCore/HTML/ForeignContent.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quiverbed {

namespace {

using Adjustment = std::pair<std::string_view, std::string_view>;

// Sorted by the lower-case name.
constexpr Adjustment kSVGTagNames[] = {
    {"altglyph", "altGlyph"},
    {"altglyphdef", "altGlyphDef"},
    {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"},
    {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"},
    {"clippath", "clipPath"},
    {"feblend", "feBlend"},
    {"fecolormatrix", "feColorMatrix"},
    {"fecomponenttransfer", "feComponentTransfer"},
    {"fecomposite", "feComposite"},
    {"feconvolvematrix", "feConvolveMatrix"},
    {"fediffuselighting", "feDiffuseLighting"},
    {"fedisplacementmap", "feDisplacementMap"},
    {"fedistantlight", "feDistantLight"},
    {"fedropshadow", "feDropShadow"},
    {"feflood", "feFlood"},
    {"fefunca", "feFuncA"},
    {"fefuncb", "feFuncB"},
    {"fefuncg", "feFuncG"},
    {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"},
    {"feimage", "feImage"},
    {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"},
    {"femorphology", "feMorphology"},
    {"feoffset", "feOffset"},
    {"fepointlight", "fePointLight"},
    {"fespecularlighting", "feSpecularLighting"},
    {"fespotlight", "feSpotLight"},
    {"fetile", "feTile"},
    {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"},
    {"glyphref", "glyphRef"},
    {"lineargradient", "linearGradient"},
    {"radialgradient", "radialGradient"},
    {"textpath", "textPath"},
};

// Same ordering rule as the tag table, by the lower-case column. It is kept apart because some
// spellings apply only to attributes: viewbox is adjusted here but is not a tag entry.
constexpr Adjustment kSVGAttributeNames[] = {
    {"attributename", "attributeName"},
    {"attributetype", "attributeType"},
    {"basefrequency", "baseFrequency"},
    {"baseprofile", "baseProfile"},
    {"calcmode", "calcMode"},
    {"clippathunits", "clipPathUnits"},
    {"diffuseconstant", "diffuseConstant"},
    {"edgemode", "edgeMode"},
    {"filterunits", "filterUnits"},
    {"glyphref", "glyphRef"},
    {"gradienttransform", "gradientTransform"},
    {"gradientunits", "gradientUnits"},
    {"kernelmatrix", "kernelMatrix"},
    {"kernelunitlength", "kernelUnitLength"},
    {"keypoints", "keyPoints"},
    {"keysplines", "keySplines"},
    {"keytimes", "keyTimes"},
    {"lengthadjust", "lengthAdjust"},
    {"limitingconeangle", "limitingConeAngle"},
    {"markerheight", "markerHeight"},
    {"markerunits", "markerUnits"},
    {"markerwidth", "markerWidth"},
    {"maskcontentunits", "maskContentUnits"},
    {"maskunits", "maskUnits"},
    {"numoctaves", "numOctaves"},
    {"pathlength", "pathLength"},
    {"patterncontentunits", "patternContentUnits"},
    {"patterntransform", "patternTransform"},
    {"patternunits", "patternUnits"},
    {"pointsatx", "pointsAtX"},
    {"pointsaty", "pointsAtY"},
    {"pointsatz", "pointsAtZ"},
    {"preservealpha", "preserveAlpha"},
    {"preserveaspectratio", "preserveAspectRatio"},
    {"primitiveunits", "primitiveUnits"},
    {"refx", "refX"},
    {"refy", "refY"},
    {"repeatcount", "repeatCount"},
    {"repeatdur", "repeatDur"},
    {"requiredextensions", "requiredExtensions"},
    {"requiredfeatures", "requiredFeatures"},
    {"specularconstant", "specularConstant"},
    {"specularexponent", "specularExponent"},
    {"spreadmethod", "spreadMethod"},
    {"startoffset", "startOffset"},
    {"stddeviation", "stdDeviation"},
    {"stitchtiles", "stitchTiles"},
    {"surfacescale", "surfaceScale"},
    {"systemlanguage", "systemLanguage"},
    {"tablevalues", "tableValues"},
    {"targetx", "targetX"},
    {"targety", "targetY"},
    {"textlength", "textLength"},
    {"viewbox", "viewBox"},
    {"viewtarget", "viewTarget"},
    {"xchannelselector", "xChannelSelector"},
    {"ychannelselector", "yChannelSelector"},
    {"zoomandpan", "zoomAndPan"},
};

// Pairs the whole name as written, colon included, with the namespace and local name it splits
// into.
struct ForeignAttribute {
    std::string_view name;
    ForeignAttributeName adjusted;
};

using enum HTMLDocumentTree::AttributeNamespace;

// Scanned from the start, so unlike the tables above it does not depend on order. Only exact names
// match: xml:base has no entry and so gets no namespace. The xmlns entry keeps "xmlns" as its
// local name, which is what lets HTMLDocumentTree::prefix tell it from xmlns:xlink.
constexpr ForeignAttribute kForeignAttributes[] = {
    {"xlink:actuate", {xlink, "actuate"}},
    {"xlink:arcrole", {xlink, "arcrole"}},
    {"xlink:href", {xlink, "href"}},
    {"xlink:role", {xlink, "role"}},
    {"xlink:show", {xlink, "show"}},
    {"xlink:title", {xlink, "title"}},
    {"xlink:type", {xlink, "type"}},
    {"xml:lang", {xml, "lang"}},
    {"xml:space", {xml, "space"}},
    {"xmlns", {xmlns, "xmlns"}},
    {"xmlns:xlink", {xmlns, "xlink"}},
};

// Compares each key with its left neighbour using strict less-than, so a duplicate key fails as
// well as a misplaced one.
template <std::size_t N>
constexpr bool isSorted(const Adjustment (&table)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        if (!(table[i - 1].first < table[i].first)) return false;
    }
    return true;
}
// The binary search in adjust() relies on this order. A new entry put in the wrong place stops the
// build here instead of silently becoming impossible to find.
static_assert(isSorted(kSVGTagNames) && isSorted(kSVGAttributeNames));

// Looks the name up by its lower-case key and gives the adjusted spelling. A name without an entry
// comes back as the same view, so that result lives only as long as the caller's characters, while
// a match lives in static storage.
template <std::size_t N>
std::string_view adjust(const Adjustment (&table)[N], std::string_view name) {
    const auto byName = [](const Adjustment& entry, std::string_view key) { return entry.first < key; };
    const auto found = std::lower_bound(std::begin(table), std::end(table), name, byName);
    // lower_bound gives the first key not less than the name, which need not be equal to it. For
    // "circle" it stops at "clippath", the names differ, and "circle" is returned; a name after
    // "textpath" gives the end, which must be tested before it is dereferenced.
    if (found == std::end(table) || found->first != name) return name;
    return found->second;
}

}  // namespace

std::string_view adjustSVGTagName(std::string_view lowercaseName) { return adjust(kSVGTagNames, lowercaseName); }

// The name must already be lower case, since keys are compared byte for byte: "viewbox" becomes
// "viewBox", while "VIEWBOX" would pass through unchanged.
std::string_view adjustSVGAttributeName(std::string_view lowercaseName) {
    return adjust(kSVGAttributeNames, lowercaseName);
}

std::string_view adjustMathMLAttributeName(std::string_view lowercaseName) {
    return lowercaseName == "definitionurl" ? std::string_view("definitionURL") : lowercaseName;
}

std::optional<ForeignAttributeName> adjustForeignAttributeName(std::string_view lowercaseName) {
    // A cheap way out before the scan: every entry begins with x, and the shortest, xmlns, has
    // five characters. Adding a shorter name or one with another first letter means changing this
    // test too.
    if (lowercaseName.size() < 5 || lowercaseName[0] != 'x') return std::nullopt;
    for (const auto& attribute : kForeignAttributes) {
        if (attribute.name == lowercaseName) return attribute.adjusted;
    }
    return std::nullopt;
}

// Decides by the tag alone. The font tag gives false here, because its answer depends on
// attributes that this function is not given.
bool breaksOutOfForeignContent(HTMLTag tag) {
    using enum HTMLTag;
    switch (tag) {
        case b: case big: case blockquote: case body: case br: case center: case code: case dd: case div:
        case dl: case dt: case em: case embed: case h1: case h2: case h3: case h4: case h5: case h6:
        case head: case hr: case i: case img: case li: case listing: case menu: case meta: case nobr:
        case ol: case p: case pre: case ruby: case s: case small: case span: case strong: case strike:
        case sub: case sup: case table: case tt: case u: case ul: case var:
            return true;
        default: return false;
    }
}

}  // namespace quiverbed

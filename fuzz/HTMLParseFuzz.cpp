// Input: any bytes, repaired to UTF-8 and parsed as a page at https://example.com/. Besides not crashing, the
// node list must keep its structural invariants and every svg markup must be well-formed namespaced XML.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using namespace quiverbed;

// Parses the repaired input and walks the node list once, aborting at the first broken rule so
// that the fuzzer records the input. The walk relies on parents standing before their children,
// because each node reads what was stored for its parent. The markup of an outermost svg goes to a
// single-pass scanner that accepts only the serialiser's narrow form and refuses some XML a
// general parser would take. The checks call abort and not assert, so they also work in builds
// with NDEBUG.
void check(bool condition) {
    if (!condition) std::abort();
}

// Bytes from 0x80 up pass without being decoded. The colon is refused, so a caller has to split
// off a prefix first. "a-1" is a name, "-a" is not.
bool isNameByte(unsigned char c, bool first) {
    if (c >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return !first && (c == '-' || c == '.' || (c >= '0' && c <= '9'));
}

bool isNCName(std::string_view name) {
    // Makes an attribute such as "xlink:" fail, whose local part is empty.
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!isNameByte(static_cast<unsigned char>(name[i]), i == 0)) return false;
    }
    return true;
}

// Character data: '&' only in the four named escapes, no raw '<' (nor '>' in text, which we always escape).
void checkCharacterData(std::string_view data, bool attributeValue) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        check(data[i] != '<' && data[i] != '>');
        if (attributeValue) check(data[i] != '"');
        // Only the text starting at the '&' is compared. "&amp;lt;" passes, as its "lt;" is then
        // plain text, while "&nbsp;" fails.
        if (data[i] == '&') {
            auto rest = data.substr(i);
            check(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;") ||
                  rest.starts_with("&quot;"));
        }
    }
}

// The restricted XML the svg serialiser writes: one root svg in the SVG namespace, balanced elements, unique
// attributes, the xlink prefix declared where it is used, comments without "--".
void checkSVGMarkup(std::string_view xml) {
    check(isValidUTF8(xml));
    // XML 1.0 allows no other characters below 0x20, not even escaped.
    for (unsigned char c : xml) check(c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    check(xml.starts_with("<svg"));
    // Views into xml, so nothing is copied. This stack and the next are pushed and popped
    // together.
    std::vector<std::string_view> open;
    std::vector<bool> xlinkDeclared;  // per open element
    // Set once the root closes. After that only comments may follow: another element, or even a
    // space, fails.
    bool rootDone = false;
    std::size_t position = 0;
    while (position < xml.size()) {
        auto rest = xml.substr(position);
        // Comments and end tags also begin with '<', so both are tested before the start tag
        // branch.
        if (rest.starts_with("<!--")) {
            // The search starts after the opening four characters, or "<!-->" would pass as a
            // whole comment.
            auto end = rest.find("-->", 4);
            check(end != std::string_view::npos);
            auto text = rest.substr(4, end - 4);
            // The second test catches "<!--a--->", where the first "-->" leaves the text "a-".
            check(text.find("--") == std::string_view::npos && !text.ends_with("-"));
            position += end + 3;
        } else if (rest.starts_with("</")) {
            auto end = rest.find('>');
            // The name must equal the innermost open element exactly, so "</g >" fails because of
            // its space.
            check(end != std::string_view::npos && !open.empty() && rest.substr(2, end - 2) == open.back());
            open.pop_back();
            xlinkDeclared.pop_back();
            position += end + 1;
            if (open.empty()) rootDone = true;
        } else if (rest.starts_with("<")) {
            check(!rootDone);
            // Only a space, '/' or '>' ends the name. A tab or line break becomes part of it and
            // fails the name check.
            std::size_t i = 1;
            while (i < rest.size() && rest[i] != ' ' && rest[i] != '/' && rest[i] != '>') ++i;
            auto name = rest.substr(1, i - 1);
            check(isNCName(name));
            std::set<std::string_view> names;
            // Starts from the parent's value, as a namespace declaration holds for all
            // descendants.
            bool declaresXLink = !xlinkDeclared.empty() && xlinkDeclared.back();
            bool usesXLink = false;
            std::string_view defaultNamespace;
            // Exactly one space stands before each attribute. A second one would land in the
            // attribute's name and fail there.
            while (i < rest.size() && rest[i] == ' ') {
                auto equals = rest.find("=\"", i + 1);
                check(equals != std::string_view::npos);
                auto attribute = rest.substr(i + 1, equals - i - 1);
                auto close = rest.find('"', equals + 2);
                check(close != std::string_view::npos);
                auto value = rest.substr(equals + 2, close - equals - 2);
                checkCharacterData(value, true);
                // insert returns false in second when the name was already in the set, which is
                // how a repeated attribute is found.
                check(names.insert(attribute).second);
                auto colon = attribute.find(':');
                if (colon == std::string_view::npos) {
                    check(isNCName(attribute));
                    if (attribute == "xmlns") defaultNamespace = value;
                } else {
                    auto prefix = attribute.substr(0, colon);
                    // The split is at the first colon, so "xlink:a:b" fails with the local part
                    // "a:b".
                    check(isNCName(attribute.substr(colon + 1)));
                    check(prefix == "xlink" || prefix == "xml" || prefix == "xmlns");
                    if (prefix == "xlink") usesXLink = true;
                    if (attribute == "xmlns:xlink") {
                        check(value == "http://www.w3.org/1999/xlink");
                        declaresXLink = true;
                    }
                    if (prefix == "xmlns") check(attribute == "xmlns:xlink");
                }
                i = close + 1;
            }
            if (open.empty()) check(defaultNamespace == "http://www.w3.org/2000/svg");
            // Tested after the whole attribute list, because the declaration may stand behind its
            // use in the same tag.
            check(!usesXLink || declaresXLink);
            // A self-closed element never enters the stacks. If it is the root, the document is
            // complete here.
            if (rest.substr(i).starts_with("/>")) {
                position += i + 2;
                if (open.empty()) rootDone = true;
            } else {
                check(i < rest.size() && rest[i] == '>');
                open.push_back(name);
                xlinkDeclared.push_back(declaresXLink);
                position += i + 1;
            }
        } else {
            check(!open.empty());
            // Without a further '<' the text runs to the end of the markup, and the last check
            // then fails on the element still open.
            auto end = rest.find('<');
            auto text = rest.substr(0, end);
            checkCharacterData(text, false);
            position += text.size();
        }
    }
    // Catches markup that stops before its root is closed.
    check(open.empty() && rootDone);
}

void checkDocument(const ParsedDocument& document) {
    const auto& nodes = document.nodes;
    // The emptiness test comes first because nodes[0] is read next.
    check(!nodes.empty() && nodes.size() <= 100000);
    check(nodes[0].kind == ParsedNode::Kind::document && !nodes[0].parentID && nodes[0].childPath.empty());
    // Whether each node has an svg element as an ancestor or is one.
    std::vector<bool> svgOrInsideSVG(nodes.size(), false);
    std::vector<std::int64_t> childCount(nodes.size(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        // The id holds the node's index, which lets a parentID be turned back into a position
        // below.
        check(node.id == "n" + std::to_string(i));
        check(node.childPath.size() <= 512);
        check(isValidUTF8(node.name) && !node.name.empty());
        check((node.name[0] == '#') == (node.kind != ParsedNode::Kind::element));
        check(node.value.has_value() == (node.kind == ParsedNode::Kind::text || node.kind == ParsedNode::Kind::data));
        if (node.value) check(isValidUTF8(*node.value));
        check(node.kind == ParsedNode::Kind::element || node.attributes.empty());
        for (const auto& attribute : node.attributes) check(isValidUTF8(attribute.name) && isValidUTF8(attribute.value));
        bool insideSVG = false;
        if (i > 0) {
            check(node.parentID.has_value());
            // Drops the leading 'n': "n12" gives 12.
            const std::size_t parent = std::stoul(std::string(node.parentID->substr(1)));
            // Keeps the index in range, rules out cycles and ensures that the parent's svg flag is
            // already filled in.
            check(parent < i);
            const auto parentPath = nodes[parent].childPath.indexes();
            const auto path = node.childPath.indexes();
            // Must precede std::equal, which reads as many entries of path as parentPath has. A
            // parent at 0, 1 can have a child at 0, 1, 3.
            check(path.size() == parentPath.size() + 1);
            check(std::equal(parentPath.begin(), parentPath.end(), path.begin()));
            insideSVG = svgOrInsideSVG[parent];
            // Every child of the parser's tree is listed, so sibling indexes run 0, 1, 2...
            check(node.childPath.back() == childCount[parent]++);
        }
        const bool isSVG = node.kind == ParsedNode::Kind::element && equalsASCIICaseInsensitive(node.name, "svg");
        svgOrInsideSVG[i] = insideSVG || isSVG;
        // Only the outermost svg carries markup. In svg > g > svg the inner one has none, since
        // the flag reaches it through g.
        check(node.serializedSVG.has_value() == (isSVG && !insideSVG));
        if (node.serializedSVG) checkSVGMarkup(*node.serializedSVG);
    }
    check(document.diagnostics.size() >= 3 && document.diagnostics.size() <= 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html = repairUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto source = SourceCapture::fromHTML(html);
    // HTMLParserFailure is an accepted outcome for odd input. An exception of another type leaves
    // the function and counts as a crash.
    try {
        const auto document = StandardHTMLParser{}.parse(source, "https://example.com/");
        check(document.source == source);
        checkDocument(document);
        // The same source gives the same nodes: evidence stays valid across parses.
        if (size < 1024) check(StandardHTMLParser{}.parse(source, "https://example.com/").nodes == document.nodes);
    } catch (const HTMLParserFailure&) {
    }
    return 0;
}

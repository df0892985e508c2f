// The tree a passive SVG document is parsed into, shared by the parse and the passes that follow it.
// Private to the validator.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quiverleaf::passive_svg {

struct Node;
using Content = std::variant<std::string, Node*>;  // a run of text, or an element

struct Node {
    std::string name;                               // canonical
    std::map<std::string, std::string> attributes;  // ordered by code point, as written out
    std::vector<Node*> children;                    // the elements of `content`, in order
    std::vector<Content> content;
};

struct Tree {
    std::vector<std::unique_ptr<Node>> nodes;  // owns every node
    Node* root = nullptr;
    std::unordered_map<std::string, Node*> ids;
    std::vector<Node*> uses;  // in document order
    int elements = 0;         // start tags, plus the groups the clip-path pass inserts

    Node* makeNode() {
        nodes.push_back(std::make_unique<Node>());
        return nodes.back().get();
    }
};

bool isStyleProperty(std::string_view name);
// The ids a node refers to, attribute by attribute, every occurrence counted: the target of "href" and
// "xlink:href", and the argument of each "url(...)" in any other value, without its "#".
std::vector<std::string> references(const Node& node);

// The document parsed into a tree of allowed elements, attributes and values; throws unsafeSVG otherwise.
Tree parse(std::string_view data);

}  // namespace quiverleaf::passive_svg

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quiverbed {

struct HTMLTokenAttribute {
    std::string name;   // lower-cased as the tokenizer reads it
    std::string value;
    bool operator==(const HTMLTokenAttribute&) const = default;
};

// One token of the HTML tokenizer. Character tokens carry a whole run of text so the tree builder
// sees few tokens; the run may hold U+0000, which the tree builder treats per insertion mode.
struct HTMLToken {
    enum class Type { doctype, startTag, endTag, comment, characters, endOfFile };

    Type type = Type::endOfFile;
    std::string name;                              // tag name; doctype name when doctypeHasName
    std::vector<HTMLTokenAttribute> attributes;    // in source order, later duplicates dropped
    bool selfClosing = false;
    std::string data;                              // comment text, or the characters (UTF-8)
    // Doctype only.
    bool doctypeHasName = false;
    std::optional<std::string> publicIdentifier;
    std::optional<std::string> systemIdentifier;
    bool forceQuirks = false;
};

} // namespace quiverbed

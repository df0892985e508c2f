#pragma once

#include <string>
#include <string_view>

namespace quiverleaf {

// The report's find text, used as typed (not trimmed): it matches a text when it is empty or the text contains it,
// ignoring case. Every filter of the report tests with this one rule.
class FindText {
public:
    explicit FindText(std::string_view query);
    bool empty() const { return empty_; }
    bool matches(std::string_view text) const;
    // For a text already lower-cased, as a filter over many texts keeps them.
    bool matchesLowercased(std::string_view loweredText) const;

private:
    std::string lowered_;
    bool empty_;
};

}  // namespace quiverleaf

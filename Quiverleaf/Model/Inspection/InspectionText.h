// Text rules the Schema and Access panes share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

// The texts with the separator between each two.
std::string joined(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace quiverleaf

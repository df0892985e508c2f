// Text rules the Schema and Access panes share: the filling of interface texts that
// carry "%@" and "%lld" places.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

// The format with its "%@" and "%lld" places filled from the arguments in order, in one pass: an argument is
// never searched for places, so a page text holding "%@" stays as it is. Places without an argument stay.
std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments);

std::string joined(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace quiverleaf

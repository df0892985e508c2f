// What the main window's source files share.
#pragma once

#include <string>

#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf::MainWindowSupport {

inline std::string tr(const std::string& key) { return L10n::string(key); }

} // namespace quiverleaf::MainWindowSupport

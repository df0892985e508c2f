// The texts of a main window's status line for the page on display: where it came from, the JavaScript switch
// and when it was fetched. A plain function of the model, so that it is tested without a display.
#pragma once

#include <optional>
#include <string>

#include "Quiverleaf/Model/Reader/ShownPage.h"

namespace quiverleaf {

struct ReaderStatusTexts {
    std::string provenance;
    std::string javaScript;
    std::optional<std::string> fetchTime;  // reading mode only
};

// None without a page.
std::optional<ReaderStatusTexts> readerStatusTexts(const ShownPage& model);

} // namespace quiverleaf

#pragma once

#include <string>

namespace quiverleaf {

// The desktop clipboard as the model uses it. Main loop only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces everything on the clipboard with one plain-text item.
    virtual void setText(const std::string& text) = 0;
    // The same, keeping the text handed over instead of a copy: an export of a large page is tens of megabytes.
    virtual void takeText(std::string text) { setText(text); }
};

} // namespace quiverleaf

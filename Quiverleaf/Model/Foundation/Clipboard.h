#pragma once

#include <string>

namespace quiverleaf {

// The desktop clipboard as the model uses it. Main loop only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces everything on the clipboard with one plain-text item.
    virtual void setText(const std::string& text) = 0;
};

} // namespace quiverleaf

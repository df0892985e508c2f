// What the error banner needs of the window: the model's error, the live browser's under it, and dismissing them.
#pragma once

#include <optional>
#include <string>

#include "Quiverleaf/Model/Browser/ReaderBrowser.h"

namespace quiverleaf {

class ShownErrors {
public:
    virtual ~ShownErrors() = default;
    virtual const std::optional<std::string>& error() const = 0;
    virtual void setError(std::optional<std::string> error) = 0;
    virtual ReaderBrowser& browser() const = 0;
};

} // namespace quiverleaf

/*
 * Stands in for the clipboard in tests, keeping the last text written and counting writes, equal
 * ones included.
 */
#pragma once

#include <optional>
#include <string>

#include "Quiverleaf/Model/Foundation/Clipboard.h"

namespace quiverleaf::testing {

class FakeClipboard final : public Clipboard {
public:
    void setText(const std::string& value) override {
        text = value;
        ++writes;
    }

    std::optional<std::string> text;
    int writes = 0;
};

} // namespace quiverleaf::testing

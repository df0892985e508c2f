#pragma once

#include <cstddef>

namespace quiverbed {

// Bounds the text one call copies out of a page, so a page cannot make an extractor copy its own text many
// times over. Each copied text costs its length plus a fixed overhead. Once one text does not fit, nothing
// more is copied, so a spent budget also ends the loops that feed it.
class CopyBudget {
public:
    CopyBudget(std::size_t bytes, std::size_t overheadPerText) : remaining_(bytes), overhead_(overheadPerText) {}

    bool spent() const { return spent_; }
    void spend() { spent_ = true; }

    // The longest text that can still be copied.
    std::size_t available() const { return spent_ || remaining_ < overhead_ ? 0 : remaining_ - overhead_; }

    // Charges one copied text; a text that does not fit spends the budget instead.
    bool take(std::size_t length) {
        if (spent_ || remaining_ < overhead_ || length > available()) {
            spent_ = true;
            return false;
        }
        remaining_ -= length + overhead_;
        return true;
    }

private:
    std::size_t remaining_;
    std::size_t overhead_;
    bool spent_ = false;
};

}  // namespace quiverbed

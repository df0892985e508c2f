// A big value that never changes once made, held once however many records hold it.
#pragma once

#include <memory>
#include <utility>

namespace quiverbed {

// Copies share the one value; equality compares the values, as it would for a plain member. A record that
// holds a captured page's bytes through this costs one pointer per copy instead of the page again.
template <class T>
class Shared {
public:
    Shared() : value_(std::make_shared<const T>()) {}
    Shared(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: takes the value over
    // Null stands for an empty value, so a holder is never without one.
    Shared(std::shared_ptr<const T> value)  // NOLINT: shares the value held there
        : value_(value ? std::move(value) : std::make_shared<const T>()) {}
    // Copies only: a moved-from holder would be left without a value.
    Shared(const Shared&) = default;
    Shared& operator=(const Shared&) = default;

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const std::shared_ptr<const T>& pointer() const { return value_; }

    bool operator==(const Shared& other) const { return value_ == other.value_ || *value_ == *other.value_; }
    friend bool operator==(const Shared& shared, const T& value) { return *shared == value; }

private:
    std::shared_ptr<const T> value_;
};

}  // namespace quiverbed

// The stack of a pre-order walk over a JSON value that keeps the JSON Pointer of the value it stands at, for
// walks whose nesting a budget bounds rather than the call stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/JSONValue.h"

namespace quiverbed {

// RFC 6901: every "~" becomes "~0" first, then every "/" becomes "~1".
inline void appendJSONPointerStep(std::string& pointer, std::string_view step) {
    pointer.push_back('/');
    for (char c : step) {
        if (c == '~') {
            pointer.append("~0");
        } else if (c == '/') {
            pointer.append("~1");
        } else {
            pointer.push_back(c);
        }
    }
}

// Arrays are stepped through here; objects are left to the walker, whose ObjectFrame holds at least
// `pointerLength`, the length of the object's own pointer.
template <class ObjectFrame>
class JSONPointerWalk {
public:
    std::string pointer;  // of the value being walked; each frame knows how much of it is its own

    void clear() {
        pointer.clear();
        frames_.clear();
    }

    // `depth` is the array's own; its elements stand one level below. The root flag is handed to each element.
    void openArray(const JSONValue::Array& array, std::int64_t depth, bool root = false) {
        frames_.emplace_back(ArrayFrame{&array, 0, pointer.size(), depth, root});
    }
    void openObject(ObjectFrame frame) { frames_.emplace_back(std::move(frame)); }
    // Closes the innermost frame, which the walker does for an object once its members are done.
    void closeObject() { frames_.pop_back(); }

    // Works through the open frames until none is left. Before each array element `mayContinue()` is asked
    // (false closes the array); then the pointer gets the element's index and `element(value, depth, root)`
    // runs. For the innermost open object, `member(frame)` runs with the pointer at the object's own; each call
    // handles one member and closes the frame when there is none left. Both may open frames.
    template <class MayContinue, class Element, class Member>
    void run(MayContinue mayContinue, Element element, Member member) {
        while (!frames_.empty()) {
            if (auto* array = std::get_if<ArrayFrame>(&frames_.back())) {
                if (array->next == array->array->elements.size()) {
                    frames_.pop_back();
                    continue;
                }
                pointer.resize(array->pointerLength);
                if (!mayContinue()) {
                    frames_.pop_back();
                    continue;
                }
                const std::size_t index = array->next++;
                const JSONValue& value = array->array->elements[index];
                const std::int64_t depth = array->depth + 1;
                const bool root = array->root;
                appendJSONPointerStep(pointer, std::to_string(index));
                element(value, depth, root);  // may open a frame, so `array` is not used after this
            } else {
                auto& object = std::get<ObjectFrame>(frames_.back());
                pointer.resize(object.pointerLength);
                member(object);
            }
        }
    }

private:
    struct ArrayFrame {
        const JSONValue::Array* array;
        std::size_t next;
        std::size_t pointerLength;
        std::int64_t depth;
        bool root;
    };
    std::vector<std::variant<ArrayFrame, ObjectFrame>> frames_;
};

}  // namespace quiverbed

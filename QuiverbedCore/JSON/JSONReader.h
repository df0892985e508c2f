// Reads JSON text (RFC 8259) into a JSONValue.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "QuiverbedCore/Model/JSONValue.h"

namespace quiverbed {

struct JSONReader {
    // Containers nested deeper than this make the text unreadable rather than risk the stack of whoever
    // walks the value afterwards.
    static constexpr std::size_t kMaximumNestingDepth = JSONValue::kMaximumNestingDepth;

    // Any top-level value, with white space around it (a leading byte order mark is ignored). Absent when
    // the text is not JSON, nests too deeply, holds invalid UTF-8 or an unpaired surrogate escape, or has a
    // number too large for a double. Of repeated member names the last one wins.
    static std::optional<JSONValue> read(std::string_view text);

    // The text a parsed floating-point number is held as; see JSONReader.cpp.
    static std::string numberText(double value);
};

}  // namespace quiverbed

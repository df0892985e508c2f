/*
 * Holds the non-template part of the JSON coding: writing a document as text, checking a value's
 * kind, and making text valid UTF-8 before it is stored.
 */
#include "QuiverbedCore/JSONCoding.h"

namespace quiverbed {

// An indent of -1 gives one line with no added white space; the false leaves non-ASCII characters
// unescaped.
std::string writeJSON(const JSON& json, bool pretty) {
    // Texts were repaired when encoded; "replace" only guards values built by hand.
    return json.dump(pretty ? 2 : -1, ' ', false, JSON::error_handler_t::replace);
}

namespace detail {

void failTypeMismatch(const CodingPath& path, std::string_view expected) {
    path.fail(JSONDecodingError::Kind::typeMismatch,
              "Expected to decode " + std::string(expected) + " but found another kind of value instead.");
}

const JSON& requireKind(const JSON& json, JSON::value_t kind, const CodingPath& path, std::string_view expected) {
    if (json.type() != kind) failTypeMismatch(path, expected);
    return json;
}

JSON encodeText(std::string_view text) {
    if (isValidUTF8(text)) return JSON(std::string(text));
    return JSON(repairUTF8(text));
}

}  // namespace detail
}  // namespace quiverbed

/*
 * Codes a JSONValue map as a plain JSON object and back, handing each member's value on to that
 * value's own coder.
 */
#include "QuiverbedCore/JSON/JSONCoding.h"

namespace quiverbed {

JSON JSONCoder<JSONValue::Map>::encode(const JSONValue::Map& map) {
    JSON object = JSON::object();
    for (const auto& member : map) {
        // Two names that repair to the same text share one key, and the later one's value stays.
        object[detail::encodeText(member.name).get<std::string>()] = encodeJSON(member.value);
    }
    return object;
}

JSONValue::Map JSONCoder<JSONValue::Map>::decode(const JSON& json, const CodingPath& path) {
    const auto& object = detail::requireKind(json, JSON::value_t::object, path, "Dictionary");
    JSONValue::Map map;
    for (const auto& [name, value] : object.items()) map.set(name, decodeJSON<JSONValue>(value, path.key(name)));
    return map;
}

}  // namespace quiverbed

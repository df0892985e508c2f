/*
 * Copies the engine's value one level deep: scriptValueOf walks the object's property names and
 * memberOf turns each value into a C++ one, so the result holds no engine references.
 */
#include "Quiverleaf/Platform/WebScriptValues.h"

#include <string>

namespace quiverleaf {

namespace {

WebScriptValue::Member memberOf(JSCValue* value) {
    if (jsc_value_is_string(value)) {
        // As bytes with their length: a C string of the text would end at the page's first NUL character.
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Empty bytes may give null data; the empty literal stands in for it, with size 0.
        std::string result(data ? data : "", size);
        g_bytes_unref(bytes);
        return result;
    }
    if (jsc_value_is_number(value)) return jsc_value_to_double(value);
    if (jsc_value_is_boolean(value)) return static_cast<bool>(jsc_value_to_boolean(value));
    return WebScriptValue::Other{};
}

}  // namespace

WebScriptValue scriptValueOf(JSCValue* value) {
    WebScriptValue result;
    // Arrays and functions count as objects in JavaScript too, so they are turned away separately.
    if (!value || !jsc_value_is_object(value) || jsc_value_is_array(value) || jsc_value_is_function(value)) {
        return result;
    }
    // Made before the loop, so an object without properties gives an empty dictionary, not a
    // missing one.
    result.dictionary.emplace();
    gchar** names = jsc_value_object_enumerate_properties(value);
    for (gchar** name = names; name && *name; ++name) {
        JSCValue* member = jsc_value_object_get_property(value, *name);
        (*result.dictionary)[*name] = memberOf(member);
        g_object_unref(member);
    }
    g_strfreev(names);
    return result;
}

}  // namespace quiverleaf

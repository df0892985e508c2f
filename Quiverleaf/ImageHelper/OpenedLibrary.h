// A library opened at run time rather than linked, so that only the processes that need it map it.
#pragma once

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace quiverleaf::OpenedLibrary {

// The functions `bindAll` names, bound in the library opened as `handle`; none when any of them is missing.
template <typename Functions, typename BindAll>
std::optional<Functions> bound(void* handle, BindAll bindAll) {
    Functions found;
    bool complete = true;
    bindAll(found, [&](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
        complete = complete && function;
    });
    if (complete) return found;
    return std::nullopt;
}

// Opens a library, which stays open, and binds the functions `bindAll` names; none when the library or any of
// them is missing.
template <typename Functions, typename BindAll>
std::optional<Functions> open(const char* name, BindAll bindAll) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    return bound<Functions>(handle, bindAll);
}

// Opens a library, runs `use` with the functions `bindAll` names and closes it again, so that it is mapped only
// meanwhile. False when the library or any of the functions is missing.
template <typename Functions, typename BindAll, typename Use>
bool whileOpen(const char* name, BindAll bindAll, Use use) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    const auto found = bound<Functions>(handle, bindAll);
    if (found) use(*found);
    dlclose(handle);
    return found.has_value();
}

}  // namespace quiverleaf::OpenedLibrary

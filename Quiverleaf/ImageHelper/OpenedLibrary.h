// A library opened at run time rather than linked, so that only the processes that need it map it.
#pragma once

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace quiverleaf::OpenedLibrary {

// Opens a library and binds the functions `bindAll` names; none when the library or any of them is missing.
template <typename Functions, typename BindAll>
std::optional<Functions> open(const char* name, BindAll bindAll) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    Functions found;
    bool complete = true;
    bindAll(found, [&](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
        complete = complete && function;
    });
    if (complete) return found;
    return std::nullopt;
}

}  // namespace quiverleaf::OpenedLibrary

// The functions of libseccomp the server builds its filters with, and how a program reaches them: a program that
// maps the C library shared opens libseccomp only while the filters are built (SeccompOpened), so that no image's
// process maps it; the PNG program, linked whole, links it in (SeccompLinked).
#pragma once

#include <seccomp.h>

#include <functional>

namespace quiverleaf {

struct SeccompFunctions {
    decltype(&seccomp_init) init = nullptr;
    decltype(&seccomp_attr_set) setAttribute = nullptr;
    decltype(&seccomp_rule_add_array) addRule = nullptr;
    decltype(&seccomp_export_bpf) exportProgram = nullptr;
    decltype(&seccomp_release) release = nullptr;
};

// Runs `use` with the functions; false when they cannot be reached.
bool withSeccomp(const std::function<void(const SeccompFunctions&)>& use);

}  // namespace quiverleaf

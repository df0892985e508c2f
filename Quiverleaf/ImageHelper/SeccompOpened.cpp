#include "Quiverleaf/ImageHelper/OpenedLibrary.h"
#include "Quiverleaf/ImageHelper/SeccompFunctions.h"

namespace quiverleaf {

namespace {

// Closed again once the filters are built: every image's process would copy and tear down its mappings.
constexpr const char* kSeccompLibrary = "libseccomp.so.2";
static_assert(SCMP_VER_MAJOR == 2, "the library's name follows its major version");

}  // namespace

bool withSeccomp(const std::function<void(const SeccompFunctions&)>& use) {
    const auto bindAll = [](SeccompFunctions& found, auto bind) {
        bind(found.init, "seccomp_init");
        bind(found.setAttribute, "seccomp_attr_set");
        bind(found.addRule, "seccomp_rule_add_array");
        bind(found.exportProgram, "seccomp_export_bpf");
        bind(found.release, "seccomp_release");
    };
    return OpenedLibrary::whileOpen<SeccompFunctions>(kSeccompLibrary, bindAll, use);
}

}  // namespace quiverleaf

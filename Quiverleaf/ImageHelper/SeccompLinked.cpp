/*
 * Calls back with libseccomp's linked-in functions, so reaching them cannot fail.
 */
#include "Quiverleaf/ImageHelper/SeccompFunctions.h"

namespace quiverleaf {

bool withSeccomp(const std::function<void(const SeccompFunctions&)>& use) {
    // Listed in the order of the struct's fields.
    use({&seccomp_init, &seccomp_attr_set, &seccomp_rule_add_array, &seccomp_export_bpf, &seccomp_release});
    return true;
}

}  // namespace quiverleaf

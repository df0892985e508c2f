// Preloaded into a test's process (LD_PRELOAD): a name lookup of "hang.invalid", or of a name listed in
// QUIVERLEAF_HANGING_HOSTS (separated by commas), never returns, as with a resolver that stopped answering. Every
// other lookup goes to the C library's own. The resolvers here fail at once, so without this a hanging lookup
// cannot be tried. Where QUIVERLEAF_HANGING_LOOKUP_LOG names a file, each lookup that begins to hang appends its
// name and a line break to it, so that a test driving another program knows when one hangs.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kHangingHost = "hang.invalid";

bool hangsFor(std::string_view host) {
    if (host == kHangingHost) return true;
    const char* listed = std::getenv("QUIVERLEAF_HANGING_HOSTS");
    std::string_view names = listed ? listed : "";
    while (!names.empty()) {
        const auto comma = names.find(',');
        if (names.substr(0, comma) == host) return true;
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    return false;
}

using LookUp = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

void noteHanging(std::string_view host) {
    const char* path = std::getenv("QUIVERLEAF_HANGING_LOOKUP_LOG");
    if (!path) return;
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return;
    std::string line(host);
    line += '\n';
    (void)!::write(file, line.data(), line.size());
    ::close(file);
}

}  // namespace

extern "C" {

// How many lookups hang at this moment; a test finds it with dlsym to know that the preload is in place and
// when its lookup has begun to hang.
__attribute__((visibility("default"))) std::atomic<int> quiverleafHangingNameLookups{0};

__attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                       const struct addrinfo* hints, struct addrinfo** result) {
    if (node && hangsFor(node)) {
        ++quiverleafHangingNameLookups;
        noteHanging(node);
        while (true) ::pause();
    }
    static const auto real = reinterpret_cast<LookUp>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!real) return EAI_SYSTEM;
    return real(node, service, hints, result);
}

}  // extern "C"

#include "Quiverleaf/ImageHelper/ServerSandbox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace quiverleaf {

namespace {

// The folders decoding reads: libraries and loaders, fonts and their caches.
constexpr const char* kReadable[] = {"/usr", "/etc/fonts", "/etc/ld.so.cache", "/var/cache/fontconfig"};
// The new root is an empty tmpfs mounted over /tmp: pivoting needs a mount point that exists on every system,
// and in a mount namespace of our own covering it hides nothing from anyone else.
constexpr const char* kNewRoot = "/tmp";

bool writeText(const char* path, const std::string& text) {
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    return written;
}

// A mount namespace of our own, in a user namespace of our own where the system allows it (mapped to the same
// user), else as a privileged process may.
bool enterOwnNamespaces() {
    const uid_t user = getuid();
    const gid_t group = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return unshare(CLONE_NEWNS) == 0;
    writeText("/proc/self/setgroups", "deny");
    return writeText("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") &&
           writeText("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1");
}

// The readable folders bound read-only at the same paths below the new root, with their parent folders.
bool bindReadable(const std::string& top) {
    for (const char* path : kReadable) {
        struct stat status{};
        if (stat(path, &status) != 0) continue;
        const std::string target = top + path;
        for (std::size_t slash = target.find('/', top.size() + 1); slash != std::string::npos;
             slash = target.find('/', slash + 1)) {
            mkdir(target.substr(0, slash).c_str(), 0755);
        }
        if (S_ISDIR(status.st_mode)) {
            mkdir(target.c_str(), 0755);
        } else {
            const int file = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file >= 0) close(file);
        }
        if (mount(path, target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
        mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_REC,
              nullptr);
    }
    // The merged /usr's links: the loader and the libraries are found under their usual names.
    for (const char* link : {"lib", "lib64", "bin", "sbin", "lib32", "libx32"}) {
        const std::string under = std::string("/usr/") + link;
        struct stat status{};
        if (stat(under.c_str(), &status) == 0) symlink(under.c_str() + 1, (top + "/" + link).c_str());
    }
    return true;
}

}  // namespace

// The user's files, /etc and /proc are not there at all, so not even their sizes and times can be read
// (Landlock does not cover those).
bool ServerSandbox::hideFileSystem() {
    if (!enterOwnNamespaces()) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount("quiverleaf-image-helper", kNewRoot, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k,mode=755") !=
            0 ||
        !bindReadable(kNewRoot)) {
        return false;
    }
    if (chdir(kNewRoot) != 0 || syscall(SYS_pivot_root, ".", ".") != 0) return false;
    // The old root was stacked below the new one: detach it.
    if (umount2(".", MNT_DETACH) != 0 || chdir("/") != 0) return false;
    mount(nullptr, "/", nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
    return true;
}

// Reads of anything outside the readable folders (the user's files, other processes under /proc) fail.
bool ServerSandbox::confineReading() {
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1) return false;
    landlock_ruleset_attr ruleset{};
    // Every right the first version knows is handled; only reading is granted, and only below these folders.
    ruleset.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    const int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (rules < 0) return false;
    for (const char* path : kReadable) {
        const int folder = open(path, O_PATH | O_CLOEXEC);
        if (folder < 0) continue;  // not on this system
        struct stat status{};
        fstat(folder, &status);
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
        if (S_ISDIR(status.st_mode)) beneath.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
        beneath.parent_fd = folder;
        const long added = syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
        close(folder);
        if (added != 0) {
            close(rules);
            return false;
        }
    }
    const bool confined = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                          syscall(SYS_landlock_restrict_self, rules, 0) == 0;
    close(rules);
    return confined;
}

bool ServerSandbox::dropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, none) == 0;
}

}  // namespace quiverleaf

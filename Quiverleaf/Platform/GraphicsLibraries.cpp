#include "Quiverleaf/Platform/GraphicsLibraries.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace quiverleaf::GraphicsLibraries {

namespace {

// The loader's name as every OpenGL vendor installs it; no link-time dependency, so a system without it starts too.
constexpr const char* kLoader = "libEGL.so.1";

bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// A display with no window system behind it loads the same driver WebKit's will, and talks to no server. It stays
// up for the process: ending it would unload the driver, which WebKit then loads again.
bool bringUpDisplay() {
    void* loader = dlopen(kLoader, RTLD_NOW | RTLD_LOCAL);
    if (!loader) return false;
    auto* queryString = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(dlsym(loader, "eglQueryString"));
    auto* initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(dlsym(loader, "eglInitialize"));
    auto* getProcAddress = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(loader, "eglGetProcAddress"));
    if (!queryString || !initialize || !getProcAddress) return false;
    if (!hasExtension(queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) return false;
    auto* platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProcAddress("eglGetPlatformDisplayEXT"));
    if (!platformDisplay) return false;
    EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return display != EGL_NO_DISPLAY && initialize(display, nullptr, nullptr) == EGL_TRUE;
}

// Joined as the process ends: exiting while the thread is inside the dynamic linker or a driver's set-up would run
// the libraries' finalizers under it.
struct Load {
    std::once_flag started;
    std::shared_future<bool> loaded;
    std::thread thread;
    ~Load() {
        if (thread.joinable()) thread.join();
    }
};

Load& load() {
    static Load instance;
    return instance;
}

} // namespace

void loadInBackground() {
    auto& state = load();
    std::call_once(state.started, [&state] {
        std::packaged_task<bool()> task(bringUpDisplay);
        state.loaded = task.get_future().share();
        state.thread = std::thread(std::move(task));
    });
}

bool waitUntilLoaded() {
    auto& state = load();
    return state.loaded.valid() && state.loaded.get();
}

} // namespace quiverleaf::GraphicsLibraries

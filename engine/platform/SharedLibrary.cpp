#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

// Bound lazily, as the loader binds the libraries a program links: SDL2 and
// what it pulls in (X11, Wayland, PulseAudio) hold thousands of calls a run
// never makes. The functions the engine calls are looked up when it binds them.
SharedLibrary::SharedLibrary(const char* fileName) {
    _handle = ::dlopen(fileName, RTLD_LAZY | RTLD_LOCAL);
    if (!_handle) {
        const char* why = ::dlerror();
        _error = why ? why : std::string("cannot open ") + fileName;
    }
}

// Left open: the process may still hold its functions (an audio callback,
// atexit handlers of the library itself) until it ends.
SharedLibrary::~SharedLibrary() = default;

void* SharedLibrary::symbol(const char* name) {
    if (!_handle) return nullptr;
    ::dlerror();
    void* address = ::dlsym(_handle, name);
    if (!address) {
        const char* why = ::dlerror();
        _error = why ? why : std::string("no symbol ") + name;
    }
    return address;
}

}  // namespace engine

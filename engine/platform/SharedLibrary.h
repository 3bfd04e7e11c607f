#pragma once
// A shared library opened at run time, for the parts of the engine that
// only some modes use (the sound mixer, image files): a mode that never asks
// for them does not pay for loading them and every library they pull in.
#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens the library by its file name (as the loader finds it, e.g.
    // "libSDL2_mixer-2.0.so.0"); isOpen() says whether that worked.
    explicit SharedLibrary(const char* fileName);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isOpen() const { return _handle != nullptr; }
    // Why opening or the last bind failed.
    const std::string& error() const { return _error; }

    // Sets slot to the function called name; false (slot null) when the
    // library has none.
    template <class Function>
    bool bind(Function*& slot, const char* name) {
        slot = reinterpret_cast<Function*>(symbol(name));
        return slot != nullptr;
    }

private:
    void* symbol(const char* name);
    void* _handle = nullptr;
    std::string _error;
};

}  // namespace engine

#include "engine/platform/SdlLibrary.h"

#include "engine/platform/SharedLibrary.h"
#include "engine/platform/TtfLibrary.h"

namespace engine {

const char* const kSdlLibraryName = "libSDL2-2.0.so.0";
const char* const kTtfLibraryName = "libSDL2_ttf-2.0.so.0";

namespace {

// Binds every slot of a table from the library; on any failure the table is
// cleared (loaded false, every slot null) and says which library and why.
template <class Table, class BindAll>
Table openTable(SharedLibrary& library, const char* fileName, BindAll bindAll) {
    Table table;
    if (!library.isOpen()) {
        table.error = "cannot open " + std::string(fileName) + ": " + library.error();
        return table;
    }
    if (!bindAll(library, table)) {
        std::string why = library.error();
        table = Table();
        table.error = std::string(fileName) + " lacks a function: " + why;
        return table;
    }
    table.loaded = true;
    return table;
}

}  // namespace

const SdlFunctions& sdl() {
    // Never closed nor destroyed: SDL's threads, and fonts and textures freed
    // by other static objects at exit, may call it until the process ends.
    static SharedLibrary& library = *new SharedLibrary(kSdlLibraryName);
    static const SdlFunctions& table = *new SdlFunctions(openTable<SdlFunctions>(
        library, kSdlLibraryName, [](SharedLibrary& lib, SdlFunctions& t) {
        bool all = true;
#define ZK_SDL_BIND(name) all = lib.bind(t.name, "SDL_" #name) && all;
        ZK_SDL_FUNCTIONS(ZK_SDL_BIND)
#undef ZK_SDL_BIND
        return all;
    }));
    return table;
}

const TtfFunctions& ttf() {
    static SharedLibrary& library = *new SharedLibrary(kTtfLibraryName);
    static const TtfFunctions& table = *new TtfFunctions(openTable<TtfFunctions>(
        library, kTtfLibraryName, [](SharedLibrary& lib, TtfFunctions& t) {
        bool all = true;
#define ZK_TTF_BIND(name) all = lib.bind(t.name, "TTF_" #name) && all;
        ZK_TTF_FUNCTIONS(ZK_TTF_BIND)
#undef ZK_TTF_BIND
        return all;
    }));
    return table;
}

}  // namespace engine

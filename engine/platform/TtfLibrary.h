#pragma once
// SDL_ttf opened at run time, as one table of the functions the engine calls,
// bound the first time ttf() is asked for (the first TrueType font a label
// opens). SDL_ttf's errors come through SDL_GetError (engine/platform/SdlLibrary.h).
#include <SDL_ttf.h>

#include <string>

namespace engine {

#define ZK_TTF_FUNCTIONS(X)                                                                                  \
    X(CloseFont) X(FontHeight) X(FontLineSkip) X(GetFontHinting) X(GetFontKerning) X(GetFontOutline)         \
    X(GetFontSDF) X(GetFontStyle) X(Init) X(OpenFontRW) X(RenderUTF8_Blended) X(SetFontOutline) X(SizeUTF8)  \
    X(WasInit)

struct TtfFunctions {
#define ZK_TTF_SLOT(name) decltype(&::TTF_##name) name = nullptr;
    ZK_TTF_FUNCTIONS(ZK_TTF_SLOT)
#undef ZK_TTF_SLOT
    // True when the library opened and every function above was found; when
    // not, every slot is null and error says why.
    bool loaded = false;
    std::string error;
};

// The SDL_ttf table, opened on the first call (thread-safe) and kept for the
// life of the process.
const TtfFunctions& ttf();

extern const char* const kTtfLibraryName;

}  // namespace engine

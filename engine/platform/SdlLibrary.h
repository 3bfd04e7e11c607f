#pragma once
// SDL2 opened at run time: the window, the offscreen renderer, sound and
// text drawing call it through one table of its functions, bound the first
// time sdl() is asked for. The program does not link it, so a mode that never
// draws (headless) does not load it, nor the video and sound stacks behind it.
// SDL's headers still give the types and macros.
#include <SDL.h>

#include <string>

namespace engine {

// Every SDL2 function the engine and its hosts call (SDL_BlitScaled is a
// macro over SDL_UpperBlitScaled, TTF_GetError and Mix_GetError over
// SDL_GetError).
#define ZK_SDL_FUNCTIONS(X)                                                                                  \
    X(AudioStreamAvailable) X(AudioStreamFlush) X(AudioStreamGet) X(AudioStreamPut) X(ConvertSurfaceFormat)  \
    X(CreateRGBSurfaceWithFormat) X(CreateRGBSurfaceWithFormatFrom) X(CreateRenderer)                        \
    X(CreateSoftwareRenderer) X(CreateTexture) X(CreateTextureFromSurface) X(CreateWindow)                   \
    X(DestroyRenderer) X(DestroyTexture) X(DestroyWindow) X(FreeAudioStream) X(FreeSurface)                  \
    X(GL_GetProcAddress) X(GetCurrentVideoDriver) X(GetDisplayBounds) X(GetError) X(GetHint)                 \
    X(GetNumVideoDisplays) X(GetRendererInfo) X(GetRendererOutputSize) X(GetWindowFlags)                     \
    X(GetWindowPixelFormat) X(GetWindowSize) X(HideWindow) X(InitSubSystem) X(IntersectRect)                 \
    X(LockSurface) X(LockTexture) X(NewAudioStream) X(PollEvent) X(PumpEvents) X(QueryTexture)               \
    X(QuitSubSystem) X(RWFromConstMem) X(RenderClear) X(RenderCopyF) X(RenderFillRectF) X(RenderGeometry)    \
    X(RenderPresent) X(RenderSetClipRect) X(RenderSetVSync) X(SetHint) X(SetRenderDrawBlendMode)             \
    X(SetRenderDrawColor) X(SetSurfaceBlendMode) X(SetTextureAlphaMod) X(SetTextureBlendMode)                \
    X(SetTextureColorMod) X(SetWindowMinimumSize) X(UnlockSurface) X(UnlockTexture) X(UpdateTexture)         \
    X(UpperBlitScaled) X(WaitEventTimeout) X(WasInit) X(strcasecmp)

struct SdlFunctions {
#define ZK_SDL_SLOT(name) decltype(&::SDL_##name) name = nullptr;
    ZK_SDL_FUNCTIONS(ZK_SDL_SLOT)
#undef ZK_SDL_SLOT
    // True when the library opened and every function above was found; when
    // not, every slot is null and error says why.
    bool loaded = false;
    std::string error;
};

// The SDL2 table, opened on the first call (thread-safe) and kept for the
// life of the process. Callers check loaded where they start using SDL (a
// window, an offscreen renderer, a surface, a sound device) and report error.
const SdlFunctions& sdl();

// The file name the table opens, for messages.
extern const char* const kSdlLibraryName;

}  // namespace engine

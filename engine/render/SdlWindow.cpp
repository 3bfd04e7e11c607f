#include "engine/render/SdlWindow.h"

#include "engine/app/Application.h"
#include "engine/base/Create.h"
#include "engine/base/Log.h"
#include "engine/platform/SdlLibrary.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {

// With an X display named and no Wayland one, SDL is told to use X11: its
// Wayland probe would print its own complaint about the session to stderr.
// True when it was.
bool chooseVideoDriver() {
    if (std::getenv("SDL_VIDEODRIVER")) return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) || (wayland && *wayland)) return false;
    sdl().SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
}

// True when the machine has no GPU device node: OpenGL there can only be a
// software rasteriser.
bool noGpuDevice() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("render", 0) == 0 || name.rfind("card", 0) == 0) return false;
    }
    return true;
}

// The OpenGL implementation behind an SDL OpenGL renderer, by the name it
// gives itself ("" for another kind of renderer).
std::string glRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (sdl().GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(sdl().GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool isSoftwareGl(const std::string& name) {
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

}  // namespace

// ---- SdlWindowView ----------------------------------------------------------

bool SdlWindowView::isDisplayAvailable(std::string* why) {
    // With no display named and no driver asked for, say so before SDL probes
    // its drivers (the Wayland probe prints its own complaint to stderr).
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("SDL_VIDEODRIVER") && !(display && *display) && !(wayland && *wayland)) {
        if (why) *why = "no X11 or Wayland display found";
        return false;
    }
    if (!sdl().loaded) {
        if (why) *why = sdl().error;
        return false;
    }
    bool started = false;
    const bool x11 = chooseVideoDriver();
    if (!sdl().WasInit(SDL_INIT_VIDEO)) {
        if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (why) *why = x11 ? "cannot open the X display \"" + std::string(display) + "\"" : sdl().GetError();
            return false;
        }
        started = true;
    }
    bool ok = sdl().GetNumVideoDisplays() > 0;
    if (!ok && why) *why = "no video display";
    // SDL falls back to drivers that show nothing; they count only when asked for by name.
    const char* driver = sdl().GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (ok && driver && (!asked || sdl().strcasecmp(asked, driver) != 0)) {
        for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
            if (sdl().strcasecmp(driver, invisible) == 0) {
                ok = false;
                if (why) *why = "no X11 or Wayland display found";
            }
        }
    }
    if (started) sdl().QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

SdlWindowView* SdlWindowView::create(const Config& config, std::string* error) {
    if (config.width <= 0 || config.height <= 0) {
        if (error) *error = "the window size must be positive";
        return nullptr;
    }
    return engine::create(new SdlWindowView(), &SdlWindowView::initWithConfig, config, error);
}

bool SdlWindowView::initWithConfig(const Config& config, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    _name = config.title;
    if (!sdl().loaded) return fail("cannot load SDL2 (" + sdl().error + ")");
    chooseVideoDriver();
    if (!sdl().WasInit(SDL_INIT_VIDEO)) {
        if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no display (" + std::string(sdl().GetError()) + ")");
        _startedVideo = true;
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = config.width, h = config.height;
    SDL_Rect screen;
    if (config.fullscreen && sdl().GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        // Made the size of the screen to begin with: without a window manager
        // nobody answers the switch to full screen, and the window would keep
        // its first size while SDL reports the screen's.
        x = screen.x;
        y = screen.y;
        w = screen.w;
        h = screen.h;
    }
    // OpenGL done by the CPU (llvmpipe on a machine without a GPU, or a
    // virtual display) costs several cores a frame, and a window framebuffer
    // it backs as much again: there SDL's software renderer draws straight
    // into the window's X11 image instead. A driver asked for by name
    // (SDL_RENDER_DRIVER) is left alone.
    const bool driverAsked = sdl().GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    bool software = !driverAsked && noGpuDevice();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (software) sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        _window = sdl().CreateWindow(config.title.c_str(), x, y, w, h, flags);
        if (!_window) return fail("cannot open a window (" + std::string(sdl().GetError()) + ")");
        if (!software) {
            Uint32 rendererFlags = SDL_RENDERER_ACCELERATED | (config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
            _renderer = sdl().CreateRenderer(_window, -1, rendererFlags);
            if (!_renderer) logDebug("SdlWindowView: no accelerated renderer (%s); drawing in software", sdl().GetError());
        }
        if (_renderer && !driverAsked) {
            const std::string gl = glRendererName(_renderer);
            if (isSoftwareGl(gl)) {
                logDebug("SdlWindowView: OpenGL is the software rasteriser \"%s\"; drawing with SDL's software "
                         "renderer instead", gl.c_str());
                sdl().DestroyRenderer(_renderer);
                _renderer = nullptr;
                sdl().DestroyWindow(_window);
                _window = nullptr;
                software = true;
                continue;
            }
        }
        break;
    }
    if (!_renderer) _renderer = sdl().CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (!_renderer) return fail("cannot draw into the window (" + std::string(sdl().GetError()) + ")");
    sdl().SetWindowMinimumSize(_window, kMinimumWidth, kMinimumHeight);
    // A switch to full screen takes effect once the window system has
    // answered: the frame is the window as it is then.
    sdl().PumpEvents();
    refreshFrameSize();
    return true;
}

void SdlWindowView::refreshFrameSize(int w, int h) {
    if (w <= 0 || h <= 0) sdl().GetWindowSize(_window, &w, &h);
    int pw = 0, ph = 0;
    if (_renderer) sdl().GetRendererOutputSize(_renderer, &pw, &ph);
    // Without a window manager, a window asked to fill the screen may keep
    // its size while SDL reports the screen's: the drawable tells the truth.
    if (pw > 0 && ph > 0 && pw < w && ph < h) {
        w = pw;
        h = ph;
    }
    if (w > 0 && h > 0 && (w != static_cast<int>(_frameSize.width) || h != static_cast<int>(_frameSize.height)))
        setFrameSize(static_cast<float>(w), static_cast<float>(h));
}

SdlWindowView::~SdlWindowView() {
    if (_renderer) sdl().DestroyRenderer(_renderer);
    if (_window) sdl().DestroyWindow(_window);
    if (_startedVideo) sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<WindowRenderer> SdlWindowView::createRenderer() { return std::make_unique<WindowRenderer>(this); }

void SdlWindowView::end() {
    _shouldClose = true;
    if (_window) sdl().HideWindow(_window);
}

KeyCode SdlWindowView::keyCodeFor(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::KEY_BACK;
    case SDLK_BACKSPACE: return KeyCode::KEY_BACKSPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::KEY_ENTER;
    case SDLK_SPACE: return KeyCode::KEY_SPACE;
    case SDLK_TAB: return KeyCode::KEY_TAB;
    case SDLK_LEFT: return KeyCode::KEY_LEFT_ARROW;
    case SDLK_RIGHT: return KeyCode::KEY_RIGHT_ARROW;
    case SDLK_UP: return KeyCode::KEY_UP_ARROW;
    case SDLK_DOWN: return KeyCode::KEY_DOWN_ARROW;
    case SDLK_MENU: return KeyCode::KEY_MENU;
    case SDLK_PAUSE: return KeyCode::KEY_PAUSE;
    default: break;
    }
    // SDL's letter codes are consecutive, so SDLK_c gives KEY_A + 2. This and the two ranges below
    // need KeyCode to keep its letters, digits and function keys consecutive too.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_F1) + (key - SDLK_F1));
    return KeyCode::KEY_NONE;
}

void SdlWindowView::enterBackground() {
    // Minimising and hiding can both be reported for one action; the flag lets the application
    // hear of it once.
    if (_background) return;
    _background = true;
    // The touch is cancelled below, so the button must count as up: a later release would
    // otherwise end a touch that no longer exists, and motion would go on moving it.
    if (_mouseDown) {
        _mouseDown = false;
    }
    cancelAllTouches();
    noteApplicationState(true);
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

void SdlWindowView::enterForeground() {
    if (!_background) return;
    _background = false;
    noteApplicationState(false);
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

void SdlWindowView::handleEvent(const SDL_Event& event) {
    if (_playbackOnly) {
        if (event.type == SDL_QUIT) _shouldClose = true;
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        _shouldClose = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && !_mouseDown && !_background) {
            // A press on a bar beside the picture touches nothing, as a
            // finger beside a phone's screen would not.
            const Rect& picture = _viewPort;
            const float px = static_cast<float>(event.button.x), py = static_cast<float>(event.button.y);
            if (px < picture.getMinX() || px >= picture.getMaxX() || py < picture.getMinY() || py >= picture.getMaxY())
                break;
            _mouseDown = true;
            handleTouchBegan(0, Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        }
        break;
    case SDL_MOUSEMOTION:
        if (_mouseDown)
            handleTouchMoved(0, Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && _mouseDown) {
            _mouseDown = false;
            handleTouchEnded(0, Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        }
        break;
    case SDL_KEYDOWN:
        if (!event.key.repeat) {
            if (_hostKeys && _hostKeys(event.key.keysym.sym, true)) break;
            KeyCode code = keyCodeFor(event.key.keysym.sym);
            if (code != KeyCode::KEY_NONE) handleKeyPressed(code);
        }
        break;
    case SDL_KEYUP: {
        if (_hostKeys && _hostKeys(event.key.keysym.sym, false)) break;
        KeyCode code = keyCodeFor(event.key.keysym.sym);
        if (code != KeyCode::KEY_NONE) handleKeyReleased(code);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            refreshFrameSize(event.window.data1, event.window.data2);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // A drag that leaves the window ends there, as a finger leaving the screen would.
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void SdlWindowView::pollEvents() { pollEvents(0); }

void SdlWindowView::pollEvents(int waitMs) {
    SDL_Event event;
    if (waitMs > 0 && sdl().WaitEventTimeout(&event, waitMs)) handleEvent(event);
    while (sdl().PollEvent(&event)) handleEvent(event);
}

// ---- WindowRenderer ---------------------------------------------------------

WindowRenderer::WindowRenderer(SdlWindowView* view) : SdlRenderer(view->getSdlRenderer()), _view(view) {
    SDL_RendererInfo info;
    if (sdl().GetRendererInfo(view->getSdlRenderer(), &info) == 0) {
        if (info.name) _driverName = info.name;
        // SDL's software renderer takes the flag but does not wait for the display.
        _vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
        // Drawing in software: textures in the window's own byte order blend
        // into it on SDL's fast path.
        const Uint32 window = sdl().GetWindowPixelFormat(view->getWindow());
        if ((info.flags & SDL_RENDERER_SOFTWARE) && SDL_BYTEORDER == SDL_LIL_ENDIAN &&
            (window == SDL_PIXELFORMAT_RGB888 || window == SDL_PIXELFORMAT_ARGB8888))
            useTextureFormat(SDL_PIXELFORMAT_BGRA32);
    }
}

// _view is let go after this body but before the base destructor runs, so leaving the release to
// the base could come after the SDL renderer is destroyed.
WindowRenderer::~WindowRenderer() {
    releaseDeviceResources();  // while the view's SDL renderer lives; the view goes after
}

void WindowRenderer::stopVsync() {
    if (_vsync) sdl().RenderSetVSync(getSdlRenderer(), 0);
    _vsync = false;
}

void WindowRenderer::present() { sdl().RenderPresent(getSdlRenderer()); }

}  // namespace engine

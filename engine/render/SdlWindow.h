#pragma once
// The desktop window: an SDL window with an accelerated renderer (software
// when no accelerated one is available), as the director's view, and the
// drawing backend that presents into it.
//
// Input: the left mouse button pressed, dragged and released is one touch
// (id 0) in frame pixels, which the view turns into design coordinates.
// Escape (and the Android Back key) become key code 6, Backspace key code 7.
// Minimising or hiding the window sends the application to the background
// (applicationDidEnterBackground, after cancelling any touch in progress);
// restoring or showing it brings it back (applicationWillEnterForeground).
// Resizing changes the frame size; the design area fills it as the view's
// policy says (a picture that keeps its proportions leaves bars, and a press
// on a bar is no touch).
#include "engine/app/GLView.h"
#include "engine/base/RefPtr.h"
#include "engine/render/SdlRenderer.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace engine {

class WindowRenderer;

class SdlWindowView : public GLView {
public:
    struct Config {
        std::string title = "Zarketa";
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        bool resizable = true;
        bool vsync = true;
    };

    // Opens the window. Null with the reason in *error when there is no
    // display or the window cannot be made.
    static SdlWindowView* create(const Config& config, std::string* error = nullptr);
    // True when SDL can reach a display; otherwise the reason in *why.
    static bool isDisplayAvailable(std::string* why = nullptr);
    ~SdlWindowView() override;

    // The backend that draws into this window (it keeps the view alive).
    std::unique_ptr<WindowRenderer> createRenderer();

    // Handles every pending window event; waits up to `waitMs` for one when
    // none is pending (0: never waits).
    void pollEvents() override;
    void pollEvents(int waitMs);
    // One platform event, as pollEvents sees it.
    void handleEvent(const SDL_Event& event);
    bool windowShouldClose() const override { return _shouldClose; }
    void requestClose() { _shouldClose = true; }
    void end() override;
    bool isHeadless() const override { return false; }
    // True between a minimise (or hide) and the restore.
    bool isInBackground() const { return _background; }

    // Playing a recording: touches, keys, resizes and minimising are left
    // out (closing the window still works), so that only the recording's
    // input reaches the game.
    void setPlaybackOnly(bool on) { _playbackOnly = on; }
    // The smallest window size accepted.
    static constexpr int kMinimumWidth = 480, kMinimumHeight = 270;
    // Sets the frame size from the window as it is now (after a switch to
    // full screen) or from a resize's new size, and no larger than what can
    // be drawn (the drawable), so that the picture fills the window.
    void refreshFrameSize(int width = 0, int height = 0);

    SDL_Window* getWindow() const { return _window; }
    SDL_Renderer* getSdlRenderer() const { return _renderer; }
    // The key code the game gets for an SDL key, KEY_NONE for keys it ignores.
    static KeyCode keyCodeFor(SDL_Keycode key);
    // The host's own shortcuts: the handler sees every key press and release
    // first and returns true for the keys it keeps (the game never sees them).
    using HostKeyHandler = std::function<bool(SDL_Keycode key, bool pressed)>;
    void setHostKeyHandler(HostKeyHandler handler) { _hostKeys = std::move(handler); }

private:
    SdlWindowView() = default;
    // Opens the window and its renderer; false with the reason in *error.
    bool initWithConfig(const Config& config, std::string* error);
    void enterBackground();
    void enterForeground();

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    bool _startedVideo = false;
    bool _shouldClose = false;
    bool _mouseDown = false;
    bool _background = false;
    bool _playbackOnly = false;
    HostKeyHandler _hostKeys;
};

// Draws into an SdlWindowView and presents each frame.
class WindowRenderer : public SdlRenderer {
public:
    explicit WindowRenderer(SdlWindowView* view);
    ~WindowRenderer() override;
    const std::string& getDriverName() const { return _driverName; }
    // True when presenting waits for the display (vsync the driver honours).
    bool hasVsync() const { return _vsync; }
    // Presents without waiting for the display from now on.
    void stopVsync();

protected:
    void present() override;

private:
    RefPtr<SdlWindowView> _view;
    std::string _driverName;
    bool _vsync = false;
};

}  // namespace engine

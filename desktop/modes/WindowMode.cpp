// The window mode: the game in an SDL window, the mouse as the finger, real
// sound, frames paced by the display or capped at 60 a second.
#include "desktop/modes/Modes.h"

#include "desktop/Host.h"
#include "desktop/Logging.h"
#include "desktop/Replay.h"
#include "desktop/Session.h"
#include "engine/scene/Label.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlWindow.h"
#include "engine/scene/Scene.h"
#include "services/phone/SimulatedPhone.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace desktop {

namespace {

// Frame time and rate over the last half second, in a corner of the window.
class FpsReadout {
public:
    explicit FpsReadout(engine::SdlRenderer* renderer) {
        _label = engine::Label::createWithTTF("", "Vanilla.ttf", 28);
        if (!_label) return;
        _label->setAnchorPoint(engine::Vec2(0, 1));
        _label->setTextColor(engine::Color4B(255, 255, 96, 255));
        _label->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
        renderer->setOverlay(_label);
    }
    void frame(double seconds) {
        if (!_label) return;
        _sum += seconds;
        ++_count;
        if (_sum < 0.5) return;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f ms  %.0f fps", _sum / _count * 1000, _count / _sum);
        _label->setString(text);
        const engine::Size design = engine::Director::getInstance()->getWinSize();
        _label->setPosition(12, design.height - 8);
        _sum = 0;
        _count = 0;
    }

private:
    engine::Label* _label = nullptr;  // kept by the renderer
    double _sum = 0;
    int _count = 0;
};

}  // namespace

int runWindowed(const Options& options, const Replay* replay) {
    startLogging(options);
    std::string why;
    if (!engine::SdlWindowView::isDisplayAvailable(&why)) {
        std::fprintf(stderr,
                     "zarketa: no display (%s); run with --headless to let the bot play, or with "
                     "--screenshot FILE [--after SECONDS] to render a frame without one.\n",
                     why.c_str());
        return 1;
    }
    HostSession host;
    if (!host.start(options)) return 1;
    std::string error;

    engine::SdlWindowView::Config config;
    config.title = "Zarketa";
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.fullscreen = options.fullscreen;
    engine::SdlWindowView* view = engine::SdlWindowView::create(config, &error);
    if (!view) {
        std::fprintf(stderr, "zarketa: %s; try --headless or --screenshot FILE.\n", error.c_str());
        host.shutdown();
        return 1;
    }
    // A replay's input comes from its file: the window's own is ignored, and
    // the frame keeps the recorded size (the picture still fills the window).
    if (replay) {
        view->setPlaybackOnly(true);
        view->setFrameSize(replay->frameWidth, replay->frameHeight);
    }
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    auto renderer = view->createRenderer();
    const std::string driver = renderer->getDriverName();
    engine::WindowRenderer* windowRenderer = renderer.get();
    director->setRenderer(std::move(renderer));
    if (options.mute) engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::SilentAudioBackend>());
    else engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::SdlAudioBackend>());

    int status = 0;
    {
        SessionDriver& session = host.frames();
        // Before the launch: the game's first exchanges follow the recording too.
        std::optional<ReplayPlayer> player;
        if (replay) player.emplace(*replay);
        if (!host.launch(options, options.screen, view)) {
            status = 1;
        } else {
            int w = 0, h = 0;
            SDL_GetWindowSize(view->getWindow(), &w, &h);
            const bool fullscreen = (SDL_GetWindowFlags(view->getWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            bool vsync = windowRenderer->hasVsync();
            std::printf("zarketa: %dx%d %s (%s renderer, %s), seed %u%s\n", w, h,
                        fullscreen ? "full-screen window" : "window", driver.c_str(),
                        vsync ? "paced by the display" : "capped at 60 frames a second", host.seed(),
                        replay ? (", replaying " + options.replay).c_str() : "");
            std::fflush(stdout);
            std::unique_ptr<FpsReadout> fps;
            if (options.fps) fps = std::make_unique<FpsReadout>(windowRenderer);
            using Clock = std::chrono::steady_clock;
            const auto cap = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
            auto last = Clock::now();
            auto deadline = last + cap;
            // A driver that claims vsync but does not wait for the display (a
            // virtual display, software GL) is found out over the first frames:
            // faster than 83 a second, the cap takes over. (Displays faster
            // than that are capped at 60 too.)
            int vsyncFrames = 0;
            const auto vsyncStart = Clock::now();
            auto pace = [&]() {
                if (vsync && ++vsyncFrames == 30) {
                    const double mean = std::chrono::duration<double>(Clock::now() - vsyncStart).count() / 30;
                    if (mean < 0.012) {
                        vsync = false;
                        deadline = Clock::now() + cap;
                        engine::log("desktop: presenting does not wait for the display; capping at 60 frames a second");
                    }
                }
                // Without vsync the loop waits for the next 1/60 s mark; one
                // that has fallen behind starts counting again from now.
                if (vsync) return;
                const auto now = Clock::now();
                if (now < deadline) std::this_thread::sleep_until(deadline);
                deadline = std::max(deadline + cap, Clock::now());
            };
            // "A" plays an advertisement view, as the phone app reports one.
            if (!replay)
                view->setHostKeyHandler([&session](SDL_Keycode key, bool pressed) {
                    if (key != SDLK_a) return false;
                    if (!pressed) session.advert();
                    return true;
                });
            while (!view->windowShouldClose() && !director->hasEnded()) {
                flushLogIfDue();
                if (player) {
                    view->pollEvents(0);
                    // Everything up to and with the next frame step, then wait out that step.
                    float dt = 0;
                    if (!player->nextFrame(view, dt)) break;
                    const auto frameStart = Clock::now();
                    session.step(dt);
                    if (fps) fps->frame(std::chrono::duration<double>(frameStart - last).count());
                    last = frameStart;
                    std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                                   std::chrono::duration<double>(dt)));
                    continue;
                }
                // In the background the loop is stopped: wait for the window (or
                // the phone's trip to another app) to come back.
                view->pollEvents(director->isAnimating() ? 0 : 20);
                if (stopSignal()) {
                    // The director's end runs on its next frame, even in the background.
                    director->end();
                    director->mainLoop(0.0f);
                    break;
                }
                auto now = Clock::now();
                double dt = std::chrono::duration<double>(now - last).count();
                last = now;
                session.hostPass(static_cast<float>(std::min(dt, 0.25)));
                if (!director->isAnimating()) {
                    deadline = now + cap;
                    continue;
                }
                if (fps) fps->frame(dt);
                // A long stall (a dragged window, a debugger) counts as one slow frame.
                session.step(static_cast<float>(std::min(dt, 0.25)));
                pace();
            }
            view->setHostKeyHandler(nullptr);  // it holds the session
            if (!host.endRecording()) status = 1;
        }
        host.shutdown();
        if (stopSignal()) std::printf("zarketa: stopped by %s\n", signalName(stopSignal()).c_str());
    }
    return status;
}

}  // namespace desktop

// The window mode: the game in an SDL window, the mouse as the finger, real
// sound, 60 frames a second (in step with a 60 Hz display where vsync works).
#include "desktop/modes/Modes.h"

#include "desktop/Host.h"
#include "desktop/Logging.h"
#include "desktop/Replay.h"
#include "desktop/Session.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/SdlLibrary.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlWindow.h"
#include "engine/scene/Scene.h"
#include "services/phone/SimulatedPhone.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

namespace {

// Frame time and rate over the last half second, in the picture's bottom-right
// corner (the one no screen puts a button in), on a dark backing so that it
// reads over the white splash as over the battlefield.
class FpsReadout {
public:
    explicit FpsReadout(engine::SdlRenderer* renderer) {
        _label = engine::Label::createWithTTF("", "Vanilla.ttf", 24);
        _backing = engine::LayerColor::create(engine::Color4B(0, 0, 0, 170), 10, 10);
        if (!_label || !_backing) return;
        _label->setAnchorPoint(engine::Vec2(1, 0));
        _label->setTextColor(engine::Color4B(255, 255, 96, 255));
        _backing->addChild(_label);
        renderer->setOverlay(_backing);
    }
    void frame(double seconds) {
        if (!_label || !_backing) return;
        _sum += seconds;
        ++_count;
        if (_sum < 0.5) return;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f ms  %.0f fps", _sum / _count * 1000, _count / _sum);
        _label->setString(text);
        // The backing hugs the text, flush with the corner.
        constexpr float kPad = 8;
        const engine::Size design = engine::Director::getInstance()->getWinSize();
        const engine::Size textSize = _label->getContentSize();
        const engine::Size box(textSize.width + 2 * kPad, textSize.height + kPad);
        _backing->setContentSize(box);
        _backing->setPosition(design.width - box.width, 0);
        _label->setPosition(box.width - kPad, kPad / 2);
        _sum = 0;
        _count = 0;
    }

private:
    engine::Label* _label = nullptr;        // kept by the backing
    engine::LayerColor* _backing = nullptr;  // kept by the renderer
    double _sum = 0;
    int _count = 0;
};

}  // namespace

int runWindowed(const Options& options, const Replay* replay) {
    startLogging(options);
    if (!engine::sdl().loaded) {
        std::fprintf(stderr, "zarketa: cannot open SDL2 (%s); the window draws with it.\n",
                     engine::sdl().error.c_str());
        return 1;
    }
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
            engine::sdl().GetWindowSize(view->getWindow(), &w, &h);
            const bool fullscreen =
                (engine::sdl().GetWindowFlags(view->getWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            bool vsync = windowRenderer->hasVsync();
            std::printf("zarketa: %dx%d %s (%s renderer, %s), seed %u%s\n", w, h,
                        fullscreen ? "full-screen window" : "window", driver.c_str(),
                        vsync ? "60 frames a second, in step with the display where it runs at 60 Hz"
                              : "60 frames a second",
                        host.seed(), replay ? (", replaying " + options.replay).c_str() : "");
            std::fflush(stdout);
            std::unique_ptr<FpsReadout> fps;
            if (options.fps) fps = std::make_unique<FpsReadout>(windowRenderer);
            using Clock = std::chrono::steady_clock;
            const auto cap = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
            auto last = Clock::now();
            auto deadline = last + cap;
            // Vsync is kept only where presenting really waits for a 60 Hz
            // display: the first 30 frames must average 16.7 ms within 5 %.
            // A driver that claims vsync without waiting (a virtual display,
            // software GL), a faster display, or frames too slow for the
            // display's interval switch it off, and the loop sleeps to the next
            // 1/60 s mark instead.
            int vsyncFrames = 0;
            const auto vsyncStart = Clock::now();
            // The frame count, and the times of the last ten seconds' frames
            // (for the rate the log gives at the end, start-up left out).
            long frames = 0;
            const auto framesStart = Clock::now();
            std::vector<Clock::time_point> recent(600);
            auto pace = [&]() {
                recent[static_cast<std::size_t>(frames % 600)] = Clock::now();
                ++frames;
                if (vsync && ++vsyncFrames == 30) {
                    const double mean = std::chrono::duration<double>(Clock::now() - vsyncStart).count() / 30;
                    if (mean < 0.95 / 60 || mean > 1.05 / 60) {
                        vsync = false;
                        windowRenderer->stopVsync();
                        deadline = Clock::now() + cap;
                        engine::log("desktop: frames came every %.1f ms with vsync; pacing at 60 frames a second "
                                    "without it",
                                    mean * 1000);
                    }
                }
                // Without vsync the loop sleeps until the next 1/60 s mark; one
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
                    if (stopSignal()) {
                        director->end();
                        director->mainLoop(0.0f);
                        break;
                    }
                    // Everything up to and with the next frame step, then wait out that step
                    // (in short naps: a stop signal does not wait for a long recorded frame).
                    float dt = 0;
                    if (!player->nextFrame(view, dt)) break;
                    const auto frameStart = Clock::now();
                    session.step(dt);
                    if (fps) fps->frame(std::chrono::duration<double>(frameStart - last).count());
                    last = frameStart;
                    const auto frameEnd =
                        frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
                    while (!stopSignal() && Clock::now() < frameEnd)
                        std::this_thread::sleep_until(std::min(frameEnd, Clock::now() + std::chrono::milliseconds(50)));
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
            const double seconds = std::chrono::duration<double>(Clock::now() - framesStart).count();
            if (frames > 600 && seconds > 0) {
                const auto newest = recent[static_cast<std::size_t>((frames - 1) % 600)];
                const auto oldest = recent[static_cast<std::size_t>(frames % 600)];
                const double span = std::chrono::duration<double>(newest - oldest).count();
                engine::log("desktop: %ld frames in %.2f s, %.2f a second (the last 600: %.3f a second)", frames,
                            seconds, frames / seconds, span > 0 ? 599 / span : 0.0);
            } else if (frames > 0 && seconds > 0) {
                engine::log("desktop: %ld frames in %.2f s, %.2f a second", frames, seconds, frames / seconds);
            }
            if (!host.endRecording()) status = 1;
        }
        const std::string stoppedLine = stopSignal() ? "zarketa: stopped by " + signalName(stopSignal()) : "";
        if (stopSignal() && status == 0) status = stoppedStatus();
        host.shutdown(stoppedLine);
        if (!stoppedLine.empty()) std::printf("%s\n", stoppedLine.c_str());
    }
    return status;
}

}  // namespace desktop

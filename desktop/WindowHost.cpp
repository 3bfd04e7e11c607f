/*
 * Runs the game either live in a window or headless up to one rendered PNG. Both modes follow the
 * same order: start the host, give the director its view and renderer, construct the application,
 * launch the game, run frames, shut the host down. The director is shared state, so the view and
 * renderer must be in place before the launch. The live mode takes its time steps from a steady
 * clock, while the screenshot mode uses a fixed step. Each returns 0 on success and 1 after a
 * failure.
 */
#include "desktop/WindowHost.h"

#include "Classes/GameApplication.h"
#include "desktop/Host.h"
#include "desktop/Logging.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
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
#include <random>
#include <thread>

namespace desktop {

namespace {

// Launches the game (its first scene is the splash) and opens the screen
// asked for with --screen in its place. False with a message when the game
// cannot start.
bool launch(GameApplication& app, const Options& options, std::string& error) {
    // This call reports only success or failure, so the message is set here; openFirstScreen
    // writes its own reason into the same string.
    if (!app.applicationDidFinishLaunching()) {
        error = "the game did not launch";
        return false;
    }
    return openFirstScreen(options.screen, error);
}

}  // namespace

int runWindowed(const Options& options) {
    startLogging(options);
    std::string why;
    // Checked before startHost, so this early return has no host to shut down.
    if (!engine::SdlWindowView::isDisplayAvailable(&why)) {
        std::fprintf(stderr,
                     "zarketa: no display (%s); run with --headless to let the bot play, or with "
                     "--screenshot FILE [--after SECONDS] to render a frame without one.\n",
                     why.c_str());
        return 1;
    }
    unsigned seed = 0;
    if (!startHost(options, seed)) return 1;
    std::string error;

    engine::SdlWindowView::Config config;
    config.title = "Zarketa";
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.fullscreen = options.fullscreen;
    // The host is already up here, so a failed window has to go through shutdownHost before
    // returning.
    engine::SdlWindowView* view = engine::SdlWindowView::create(config, &error);
    if (!view) {
        std::fprintf(stderr, "zarketa: %s; try --headless or --screenshot FILE.\n", error.c_str());
        shutdownHost();
        return 1;
    }
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    auto renderer = view->createRenderer();
    // Copied now because the renderer is moved into the director on the next line, and the name is
    // printed only after the launch.
    std::string driver = renderer->getDriverName();
    director->setRenderer(std::move(renderer));
    if (options.mute) engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::SilentAudioBackend>());
    else engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::SdlAudioBackend>());

    int status = 0;
    {
        GameApplication app;
        if (!launch(app, options, error)) {
            std::fprintf(stderr, "zarketa: %s\n", error.c_str());
            status = 1;
        } else {
            std::printf("zarketa: %dx%d window (%s renderer), seed %u\n", options.windowWidth, options.windowHeight,
                        driver.c_str(), seed);
            std::fflush(stdout);
            using Clock = std::chrono::steady_clock;
            const auto frameTime = std::chrono::duration<double>(director->getAnimationInterval());
            // Taken after the launch, so loading time does not count towards the first frame's
            // step.
            auto last = Clock::now();
            // "A" plays an advertisement view, as the phone app reports one.
            view->setHostKeyHandler([](SDL_Keycode key) {
                if (key == SDLK_a && phone()) phone()->playAdView();
            });
            while (!view->windowShouldClose() && !director->hasEnded()) {
                // In the background the loop is stopped: wait for the window (or
                // the phone's trip to another app) to come back.
                view->pollEvents(director->isAnimating() ? 0 : 20);
                auto now = Clock::now();
                double dt = std::chrono::duration<double>(now - last).count();
                // Updated on background passes too, so time spent there does not pile up into the
                // first step after the return.
                last = now;
                // Runs before the animation check, so the simulated phone keeps advancing while
                // the game is stopped. A 2 s gap advances it by 0.25 s.
                updateHost(static_cast<float>(std::min(dt, 0.25)));
                // Skips the sleep below as well; the wait in pollEvents paces the loop while the
                // game is stopped.
                if (!director->isAnimating()) continue;
                // A long stall (a dragged window, a debugger) counts as one slow frame.
                director->mainLoop(static_cast<float>(std::min(dt, 0.25)));
                auto spent = Clock::now() - now;
                // Sleeps only for what is left of the interval: at 1/60 s, a pass that took 5 ms
                // sleeps about 11.7 ms, and one that took 20 ms not at all.
                if (spent < frameTime) std::this_thread::sleep_for(frameTime - spent);
            }
        }
        // Called inside the block, so the application object still exists while the host is torn
        // down, also after a failed launch.
        shutdownHost();
    }
    return status;
}

int runScreenshot(const Options& options) {
    unsigned seed = 0;
    if (!startHost(options, seed)) return 1;
    std::string error;

    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::createWithFrameSize(
        "Zarketa", engine::Size(static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight))));
    // Frames before the last one need no pixels.
    director->setRenderer(std::make_unique<engine::NullRenderer>());

    int status = 0;
    {
        GameApplication app;
        if (!launch(app, options, error)) {
            std::fprintf(stderr, "zarketa: %s\n", error.c_str());
            status = 1;
        } else {
            constexpr float kStep = 1.0f / 60;
            // Rounds to the nearest frame, with at least one: 2 s gives 120.5, cut to 120, and 0 s
            // gives 1.
            const long frames = std::max(1L, static_cast<long>(options.after * 60 + 0.5));
            // Starts at 1 to leave the last frame for the offscreen renderer: of 120 frames, 119
            // run here.
            for (long frame = 1; frame < frames && !director->hasEnded(); ++frame) {
                // Frames run faster than real time here; an exchange with the
                // profile service gets a little real time per frame, so the
                // picture shows what a player on a quick network would see.
                if (engine::HttpClient::hasInstance() && engine::HttpClient::getInstance()->getPendingCount() > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                updateHost(kStep);
                director->mainLoop(kStep);
            }
            auto offscreen = engine::OffscreenRenderer::create(options.windowWidth, options.windowHeight);
            if (!offscreen) {
                std::fprintf(stderr, "zarketa: cannot render offscreen\n");
                status = 1;
            } else {
                // Ownership moves to the director on the next line; this plain pointer is kept to
                // save the picture, and is used before shutdownHost.
                engine::OffscreenRenderer* target = offscreen.get();
                director->setRenderer(std::move(offscreen));
                director->mainLoop(kStep);
                // Covers an end in the loop above or in the rendered frame; either way no picture
                // is written.
                if (director->hasEnded()) {
                    std::fprintf(stderr, "zarketa: the game ended before the screenshot\n");
                    status = 1;
                } else if (!target->saveToPNG(options.screenshot)) {
                    std::fprintf(stderr, "zarketa: cannot write \"%s\": %s\n", options.screenshot.c_str(),
                                 SDL_GetError());
                    status = 1;
                } else {
                    // Reports the time actually simulated, not the one asked for: a request of 0 s
                    // prints 0.02 s, its single frame.
                    std::printf("zarketa: wrote %s (%dx%d, after %.2f s, seed %u)\n", options.screenshot.c_str(),
                                options.windowWidth, options.windowHeight, static_cast<double>(frames) * kStep, seed);
                }
            }
        }
        shutdownHost();
    }
    return status;
}

}  // namespace desktop

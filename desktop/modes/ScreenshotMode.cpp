// The offscreen mode: the game runs at 60 simulated frames a second with no
// pixels drawn, and the last frame is rendered in software and written as a PNG.
#include "desktop/modes/Modes.h"

#include "desktop/Host.h"
#include "desktop/Replay.h"
#include "desktop/Session.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/SdlLibrary.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/SdlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace desktop {

namespace {

// The frame the screenshot shows: the recording's at --after simulated
// seconds, else its last one before the game ended or the recording did.
// Every frame runs without pixels; the chosen one is drawn once it has run,
// and the rest of the recording still plays for the player data.
int shootReplay(const Options& options, HostSession& host, const Replay& replay, ReplayPlayer& player) {
    engine::Director* director = engine::Director::getInstance();
    SessionDriver& session = host.frames();
    auto offscreen = engine::OffscreenRenderer::create(options.windowWidth, options.windowHeight);
    if (!offscreen) {
        std::fprintf(stderr, "zarketa: cannot render offscreen\n");
        return 1;
    }
    if (replay.steps == 0) {
        std::fprintf(stderr, "zarketa: the replay holds no frame to draw\n");
        return 1;
    }
    bool drawn = false;
    double drawnAt = 0;
    auto draw = [&] {
        offscreen->render(director->getRunningScene(), director->getNotificationNode());
        drawn = true;
        drawnAt = player.simulated();
    };
    float dt = 0;
    while (!director->hasEnded() && !stopSignal() && player.nextFrame(director->getOpenGLView(), dt)) {
        // Frames run faster than real time; an exchange with the profile
        // service is waited for at the moment the recording handed it over.
        session.step(dt);
        if (drawn) continue;
        const bool atMoment = options.afterGiven && player.simulated() + 1e-9 >= options.after;
        const bool lastFrame = player.frames() == replay.steps || director->isEndPending();
        if (atMoment || lastFrame) draw();
    }
    player.finish(director->getOpenGLView());
    // A stop: the caller ends the director and says so.
    if (stopSignal()) return stoppedStatus();
    if (!drawn) {
        std::fprintf(stderr, "zarketa: the replay lasts %.2f s, less than --after %.2f s; nothing written\n",
                     player.simulated(), options.after);
        return 1;
    }
    if (!offscreen->saveToPNG(options.screenshot)) {
        std::fprintf(stderr, "zarketa: cannot write \"%s\": %s\n", options.screenshot.c_str(),
                     engine::sdl().GetError());
        return 1;
    }
    std::printf("zarketa: wrote %s (%dx%d, after %.2f s of the replay, seed %u)\n", options.screenshot.c_str(),
                options.windowWidth, options.windowHeight, drawnAt, host.seed());
    return 0;
}

}  // namespace

int runScreenshot(const Options& options, const Replay* replay) {
    // The offscreen renderer is SDL's: without it, say so before anything is touched.
    if (!engine::sdl().loaded) {
        std::fprintf(stderr, "zarketa: cannot open SDL2 (%s); --screenshot draws with it.\n",
                     engine::sdl().error.c_str());
        return 1;
    }
    HostSession host;
    if (!host.start(options)) return 1;

    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::createWithFrameSize(
        "Zarketa", engine::Size(static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight))));
    // Frames before the last one need no pixels.
    director->setRenderer(std::make_unique<engine::NullRenderer>());
    std::optional<ReplayPlayer> player;
    if (replay) player.emplace(*replay);

    int status = 0;
    std::string stoppedLine;  // printed once the stores are closed
    {
        SessionDriver& session = host.frames();
        if (!host.launch(options, options.screen, director->getOpenGLView())) {
            status = 1;
        } else if (player) {
            status = shootReplay(options, host, *replay, *player);
            if (!host.endRecording()) status = 1;
        } else {
            constexpr float kStep = 1.0f / 60;
            // The frames to run; the last one is drawn.
            const long frames = std::max(1L, static_cast<long>(options.after * 60 + 0.5));
            double simulated = 0;
            auto runFrame = [&]() {
                session.hostPass(kStep);
                // Frames run faster than real time here; an exchange with the
                // profile service gets a little real time per frame, so the
                // picture shows what a player on a quick network would see.
                if (engine::HttpClient::hasInstance() && engine::HttpClient::getInstance()->getPendingCount() > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                session.step(kStep);
                simulated += static_cast<double>(kStep);
            };
            for (long frame = 1; frame < frames && !director->hasEnded() && !stopSignal(); ++frame) runFrame();
            auto offscreen = stopSignal() ? nullptr
                                          : engine::OffscreenRenderer::create(options.windowWidth, options.windowHeight);
            if (stopSignal()) {
                status = stoppedStatus();
            } else if (!offscreen) {
                std::fprintf(stderr, "zarketa: cannot render offscreen\n");
                status = 1;
            } else {
                engine::OffscreenRenderer* target = offscreen.get();
                director->setRenderer(std::move(offscreen));
                runFrame();
                if (director->hasEnded()) {
                    std::fprintf(stderr, "zarketa: the game ended before the screenshot\n");
                    status = 1;
                } else if (!target->saveToPNG(options.screenshot)) {
                    std::fprintf(stderr, "zarketa: cannot write \"%s\": %s\n", options.screenshot.c_str(),
                                 engine::sdl().GetError());
                    status = 1;
                } else {
                    std::printf("zarketa: wrote %s (%dx%d, after %.2f s, seed %u)\n", options.screenshot.c_str(),
                                options.windowWidth, options.windowHeight, simulated, host.seed());
                }
            }
            if (!host.endRecording()) status = 1;
        }
        if (stopSignal() && status == stoppedStatus()) {
            // The director's end runs on its next frame.
            director->end();
            director->mainLoop(0.0f);
            stoppedLine = "zarketa: stopped by " + signalName(stopSignal()) + " before the screenshot; nothing written";
        }
        host.shutdown(stoppedLine);
    }
    if (!stoppedLine.empty()) std::fprintf(stderr, "%s\n", stoppedLine.c_str());
    return status;
}

}  // namespace desktop

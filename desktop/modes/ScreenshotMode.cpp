// The offscreen mode: the game runs at 60 simulated frames a second with no
// pixels drawn, and the last frame is rendered in software and written as a PNG.
#include "desktop/modes/Modes.h"

#include "desktop/Host.h"
#include "desktop/Replay.h"
#include "desktop/Session.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/network/HttpClient.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace desktop {

int runScreenshot(const Options& options, const Replay* replay) {
    HostSession host;
    if (!host.start(options)) return 1;

    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::createWithFrameSize(
        "Zarketa", engine::Size(static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight))));
    // Frames before the last one need no pixels.
    director->setRenderer(std::make_unique<engine::NullRenderer>());

    int status = 0;
    {
        SessionDriver& session = host.frames();
        if (!host.launch(options, options.screen, director->getOpenGLView())) {
            status = 1;
        } else {
            constexpr float kStep = 1.0f / 60;
            // The frames to run, each with its records before it; the last one is drawn.
            long frames = 0;
            double simulated = 0;
            if (replay) {
                frames = replay->steps;
            } else {
                frames = std::max(1L, static_cast<long>(options.after * 60 + 0.5));
            }
            std::size_t next = 0;
            auto runFrame = [&]() {
                // Replays: the records before this frame's step, then the step.
                float dt = kStep;
                if (replay) {
                    while (next < replay->records.size() && replay->records[next].kind != ReplayRecord::Kind::STEP)
                        deliverReplayRecord(replay->records[next++], director->getOpenGLView());
                    if (next >= replay->records.size()) return;
                    dt = static_cast<float>(replay->records[next++].seconds);
                } else {
                    session.hostPass(kStep);
                }
                // Frames run faster than real time here; an exchange with the
                // profile service gets a little real time per frame, so the
                // picture shows what a player on a quick network would see.
                if (engine::HttpClient::hasInstance() && engine::HttpClient::getInstance()->getPendingCount() > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                session.step(dt);
                simulated += static_cast<double>(dt);
            };
            for (long frame = 1; frame < frames && !director->hasEnded() && !stopSignal(); ++frame) runFrame();
            if (stopSignal()) {
                director->end();
                director->mainLoop(kStep);
                std::fprintf(stderr, "zarketa: stopped by %s before the screenshot; nothing written\n",
                             signalName(stopSignal()).c_str());
                host.shutdown();
                return 1;
            }
            auto offscreen = engine::OffscreenRenderer::create(options.windowWidth, options.windowHeight);
            if (!offscreen) {
                std::fprintf(stderr, "zarketa: cannot render offscreen\n");
                status = 1;
            } else if (replay && replay->steps == 0) {
                std::fprintf(stderr, "zarketa: the replay holds no frame to draw\n");
                status = 1;
            } else {
                engine::OffscreenRenderer* target = offscreen.get();
                director->setRenderer(std::move(offscreen));
                runFrame();
                // What the recording holds after its last frame still counts for the player data.
                if (replay)
                    while (next < replay->records.size())
                        deliverReplayRecord(replay->records[next++], director->getOpenGLView());
                if (director->hasEnded()) {
                    std::fprintf(stderr, "zarketa: the game ended before the screenshot\n");
                    status = 1;
                } else if (!target->saveToPNG(options.screenshot)) {
                    std::fprintf(stderr, "zarketa: cannot write \"%s\": %s\n", options.screenshot.c_str(),
                                 SDL_GetError());
                    status = 1;
                } else {
                    std::printf("zarketa: wrote %s (%dx%d, after %.2f s, seed %u)\n", options.screenshot.c_str(),
                                options.windowWidth, options.windowHeight, simulated, host.seed());
                }
            }
            if (!host.endRecording()) status = 1;
        }
        host.shutdown();
    }
    return status;
}

}  // namespace desktop

// The headless modes: no window and no pixels, frames at 60 simulated a
// second as fast as the machine runs them. The game player bot plays complete
// games (--headless), or the app explorer bot drives the whole app from
// launch (--headless --app).
#include "desktop/modes/Modes.h"

#include "Classes/Store.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "bots/AppExplorerBot.h"
#include "bots/BotStreams.h"
#include "bots/ButtonFinder.h"
#include "bots/GamePlayerBot.h"
#include "bots/GameTally.h"
#include "desktop/Host.h"
#include "desktop/Replay.h"
#include "desktop/Session.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/Random.h"
#include "engine/base/RememberedCast.h"
#include "engine/network/HttpClient.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace desktop {

namespace {

// Frames run faster than real time. The in-process service answers at the
// next frame by itself; so that a run against a service over the network
// (--service-url) depends as little as it can on how fast it answers, its
// exchanges end between two frames: the replies are awaited (in real time)
// and handed to the game before the next frame, as on an instant network.
// An exchange that takes over ten seconds is left to later frames.
void settleExchanges() {
    if (serviceInProcess() || !engine::HttpClient::hasInstance()) return;
    engine::HttpClient* http = engine::HttpClient::getInstance();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (http->getPendingCount() > 0 && std::chrono::steady_clock::now() < give_up) {
        http->dispatchResponses();
        if (http->getPendingCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The start both headless modes share: the host (which seeds the random
// source the bots split their streams off), and frames that draw nothing.
bool startHeadless(HostSession& host, const Options& options) {
    if (!host.start(options)) return false;
    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(std::make_unique<engine::NullRenderer>());
    director->setFramesUnseen(true);
    return true;
}

}  // namespace

int runHeadless(const Options& options, const Replay* replay) {
    HostSession host;
    if (!startHeadless(host, options)) return 1;
    const unsigned seed = host.seed();
    engine::Director* director = engine::Director::getInstance();
    // A replay runs in the frame it was recorded in, from the screen it was
    // recorded on (a headless recording names the battlefield).
    std::optional<ReplayPlayer> player;
    if (replay) {
        director->setOpenGLView(engine::GLView::createWithFrameSize(
            "Zarketa", engine::Size(static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight))));
        player.emplace(*replay);
    }
    const std::string screen = replay ? options.screen : options.screen.empty() ? "game" : options.screen;

    int status = 0;
    std::string stoppedLine;  // printed once the stores are closed
    {
        SessionDriver& session = host.frames();
        if (!host.launch(options, screen)) {
            status = 1;
        } else {
            if (replay)
                std::printf("zarketa: headless replay of %s, seed %u, %ld frames\n", options.replay.c_str(), seed,
                            replay->steps);
            else
                std::printf("zarketa: headless games, seed %u\n", seed);
            bots::GameTally::printStart();

            // The next game after a store visit is started by the host, not by an
            // input a recording holds: a recorded run does not shop, so that its
            // replay follows it.
            bots::GamePlayerBot::Settings habits;
            if (!options.record.empty()) habits.shopChance = 0;
            bots::GamePlayerBot bot(engine::randomSource().split(bots::kGamePlayerSalt), habits);
            constexpr double kStep = 1.0 / 60;
            const long frames = static_cast<long>(options.seconds * 60 + 0.5);
            bots::GameTally tally;  // each game's end is printed once
            engine::RandomStream shopper = engine::randomSource().split(bots::kShopperSalt);
            double shopAt = -1;  // the next press in the store (below 0: not in the store)
            int buysLeft = 0, purchases = 0, refused = 0;
            const auto started = std::chrono::steady_clock::now();
            long frame = 1;
            double simulated = 0;
            // Asked on every frame: is the store up?
            engine::RememberedCast<engine::TransitionScene, engine::Scene> inTransition;
            engine::RememberedCast<Store, engine::Node> storeScreen;
            for (; (replay || frame <= frames) && !director->hasEnded(); ++frame) {
                // A stop signal ends the director; its next frame is the last.
                if (stopSignal()) director->end();
                float dt = static_cast<float>(kStep);
                if (player) {
                    // The frame's input from the recording, then its time step.
                    if (!player->nextFrame(director->getOpenGLView(), dt)) break;
                } else {
                    const double now = static_cast<double>(frame - 1) * kStep;
                    engine::Scene* scene = director->getRunningScene();
                    Store* store = scene && !director->hasPendingSceneChange() && !inTransition.of(scene) &&
                                           !scene->getChildren().empty()
                                       ? storeScreen.of(scene->getChildren().front())
                                       : nullptr;
                    if (!store) {
                        shopAt = -1;
                    } else if (shopAt < 0) {  // in the store: one or two presses, then the next game
                        shopAt = now + 0.5;
                        buysLeft = shopper.uniformInt(1, 2);
                    } else if (now >= shopAt) {
                        shopAt = now + 0.5;
                        if (buysLeft-- > 0) {
                            const std::string line = bots::buyInStore(store, director->getOpenGLView(), shopper, 0);
                            if (!line.empty()) {
                                ++(line.rfind("purchase refused", 0) == 0 ? refused : purchases);
                                std::printf("%s\n", line.c_str());
                                std::fflush(stdout);
                            }
                        } else if (engine::Scene* game = ZarketaAssault::createScene()) {
                            director->replaceScene(game);
                        }
                    }
                    bot.think(Util::gameLayer(), director->getOpenGLView(), now);
                    if (bot.usedPowerUp()) {  // rare: the string is taken only then
                        std::printf("power-up: %s\n", bot.takePowerUpUsed().c_str());
                        std::fflush(stdout);
                    }
                }
                session.step(dt);
                simulated += static_cast<double>(dt);

                if (tally.afterFrame(director) && !replay && options.games > 0 && tally.games() >= options.games)
                    break;
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!host.endRecording()) status = 1;
            if (stopSignal()) {
                char line[200];
                std::snprintf(line, sizeof line, "zarketa: stopped by %s: %d games, %.0f s simulated in %.3f s, %d taps",
                              signalName(stopSignal()).c_str(), tally.games(), simulated, wall,
                              player ? player->taps() : bot.taps());
                stoppedLine = line;
                if (status == 0) status = stoppedStatus();
            } else {
                std::printf("zarketa: done: %s; %d purchases (%d refused); %.0f s simulated in %.3f s (%.0f times real "
                            "time), %d taps\n",
                            tally.totals().c_str(), purchases, refused, simulated, wall, wall > 0 ? simulated / wall : 0.0,
                            player ? player->taps() : bot.taps());
            }
        }
        host.shutdown(stoppedLine);
    }
    if (!stoppedLine.empty()) std::printf("%s\n", stoppedLine.c_str());
    return status;
}

int runHeadlessApp(const Options& options) {
    HostSession host;
    if (!startHeadless(host, options)) return 1;
    const unsigned seed = host.seed();
    engine::Director* director = engine::Director::getInstance();

    int status = 0;
    std::string stoppedLine;  // printed once the stores are closed
    {
        // The whole app starts as on a phone, from the splash; it is never recorded.
        if (!host.launch(options, "")) {
            status = 1;
        } else {
            std::printf("zarketa: headless app, seed %u\n", seed);
            bots::GameTally::printStart();

            bots::AppExplorerBot bot(engine::randomSource().split(bots::kAppExplorerSalt),
                                     engine::randomSource().split(bots::kExplorersPlayerSalt), phone());
            constexpr double kStep = 1.0 / 60;
            const long frames = static_cast<long>(options.seconds * 60 + 0.5);
            bots::GameTally tally;  // each game's end is printed once
            const auto started = std::chrono::steady_clock::now();
            long frame = 1;
            auto flush = [&bot] {
                for (const std::string& line : bot.takeLines()) std::printf("%s\n", line.c_str());
                std::fflush(stdout);
            };
            for (; frame <= frames && !director->hasEnded(); ++frame) {
                // A stop signal ends the director; its next frame is the last.
                if (stopSignal()) director->end();
                const double now = static_cast<double>(frame - 1) * kStep;
                settleExchanges();
                updateHost(static_cast<float>(kStep));
                // In the background (a trip to another app) the game runs no frames.
                if (!director->isAnimating()) continue;
                bot.think(now);
                flush();
                director->mainLoop(static_cast<float>(kStep));

                if (tally.afterFrame(director) && options.games > 0 && tally.games() >= options.games) break;
            }
            flush();
            const double simulated = static_cast<double>(std::min(frame, frames)) * kStep;
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::string seen;
            for (const auto& [what, count] : bot.visits())
                seen += (seen.empty() ? "" : ", ") + what + " " + std::to_string(count);
            std::printf("zarketa: visited: %s\n", seen.c_str());
            char summary[400];
            std::snprintf(summary, sizeof summary, "%s; %d purchases (%d refused); %.0f s simulated in %.2f s, %d taps",
                          tally.totals().c_str(), bot.purchases(), bot.refusals(), simulated, wall, bot.taps());
            if (stopSignal()) {
                stoppedLine = "zarketa: stopped by " + signalName(stopSignal()) + ": " + summary;
                status = stoppedStatus();
            } else {
                std::printf("zarketa: done: %s\n", summary);
            }
        }
        host.shutdown(stoppedLine);
    }
    if (!stoppedLine.empty()) std::printf("%s\n", stoppedLine.c_str());
    return status;
}

}  // namespace desktop

#pragma once
// One run of the game, whatever the mode: the set-up every mode shares (the
// host, the seed, the game's launch, the first screen, the recording), the
// frames it runs, and the tear-down.
#include "Classes/GameApplication.h"
#include "desktop/Options.h"
#include "desktop/Replay.h"

#include <optional>
#include <string>

namespace engine {
class GLView;
}

namespace desktop {

// The frames of a run: each goes through step(), which records it (with
// --record) and runs the director for it.
class SessionDriver {
public:
    // Starts the recording when options.record names a file: the seed, the
    // options that shape the game and the view's frame size, then every
    // input the view delivers. False with a message when the file cannot be
    // written.
    bool begin(const Options& options, unsigned seed, engine::GLView* view, std::string& error);
    // One frame of `seconds`.
    void step(float seconds);
    // One pass of the host's loop: what it simulates around the game (the
    // phone) advances by `seconds`, also while the game is in the background.
    void hostPass(float seconds);
    // The host's advertisement key: the phone plays an advertisement view
    // (recorded, so a replay plays it at the same moment).
    void advert();
    // Ends the recording; false with a message when it was not written whole.
    bool end(std::string& error);
    bool isRecording() const { return _recording; }

private:
    SessionRecorder _recorder;
    engine::GLView* _view = nullptr;
    bool _recording = false;
    bool _inFrame = false;
};

// A mode's session: start() brings the host up, launch() the game; the
// mode runs its frames through frames() and ends with shutdown().
class HostSession {
public:
    // The log, the player data folder and the seed (Host.h's startHost). False
    // when the host cannot start; the reason is printed and the host shut down.
    bool start(const Options& options);
    // Launches the game, opens `screen` in place of its first scene ("" keeps
    // the splash) and, when options.record names a file, starts recording what
    // `view` delivers (null: the view the launch gave the director). False
    // when any of it fails, with "zarketa: <why>" printed.
    bool launch(const Options& options, const std::string& screen, engine::GLView* view = nullptr);
    // The seed of this run: --seed, or the one drawn at start.
    unsigned seed() const { return _seed; }
    SessionDriver& frames() { return _frames; }
    // Ends the recording; false, with "zarketa: <why>" printed, when it was
    // not written whole.
    bool endRecording();
    // Ends the director and drops every singleton (stores closed, log file shut).
    void shutdown();

private:
    unsigned _seed = 0;
    std::optional<GameApplication> _app;  // outlives the frames' recorder
    SessionDriver _frames;
};

}  // namespace desktop

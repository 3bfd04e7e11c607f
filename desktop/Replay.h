#pragma once
// Sessions recorded and played again: what the view delivered to the engine
// (touches, keys, frame sizes, the application going to the background and
// back) in order, between the time steps of the frames, with the seed and
// the options that shape the game. Played from the same player data, a
// replay reaches the same state as the session.
//
// The file is text, one record a line:
//   zarketa-replay 1                  what it is, and its format
//   seed 12345
//   option --screen game              options that shape the game (repeatable)
//   frame 1280 720                    the frame size at the start
//   step 0x1.1111111111111p-6         one frame of that many seconds
//   touch began|moved|ended|cancelled ID X Y   (frame pixels)
//   key pressed|released CODE
//   size W H                          the frame resized
//   background | foreground
//   pass SECONDS                      what the host simulates around the game (the phone) advanced
//   advert                            the host's advertisement key: the phone plays an advertisement view
//   net ID                            the reply to HTTP request ID was handed to the game in the next frame
//   reply ID                          ... handed to the game here, between two frames
//   end STEPS RECORDS                 written last: a file without it is cut short
// Numbers of seconds and pixels are C hexadecimal floats, so they read back exactly.
#include "desktop/Options.h"
#include "engine/app/GLView.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace desktop {

// The format this program writes, and the oldest it still reads (format 1
// had no advertisement record, format 2 no replies; their files read the
// same, with replies handed over as they come).
constexpr int kReplayFormat = 3;
constexpr int kOldestReplayFormat = 1;

// The most of a replay file read, and the longest line: far more than a
// recording holds (a frame's step line is some 20 bytes, so 64 MiB is about
// fifteen hours of frames), so a larger file is refused, never read whole.
constexpr std::uint64_t kMaxReplayBytes = 64u << 20;
constexpr std::size_t kMaxReplayLine = 4096;

struct ReplayRecord {
    enum class Kind : std::uint8_t { STEP, TOUCH, KEY, SIZE, APPLICATION, PASS, ADVERT, NET, REPLY };
    Kind kind = Kind::STEP;
    double seconds = 0;  // STEP, PASS
    std::uint64_t request = 0;  // NET, REPLY
    engine::InputObserver::TouchPhase phase = engine::InputObserver::TouchPhase::BEGAN;  // TOUCH
    int id = 0;          // TOUCH; KEY: the key code
    bool on = false;     // KEY: pressed; APPLICATION: to the background
    float x = 0, y = 0;  // TOUCH: the point; SIZE: width and height
};

struct Replay {
    int format = kReplayFormat;
    unsigned seed = 0;
    std::vector<std::string> options;  // as on a command line
    float frameWidth = 0, frameHeight = 0;
    std::vector<ReplayRecord> records;
    long steps = 0;
};

// Reads and checks a whole replay file, a line at a time. False with a
// message naming the file when it cannot be read, is a folder, is larger than
// kMaxReplayBytes or has a line past kMaxReplayLine (found while reading), is
// not a replay, comes from another format, holds a number out of range (a
// touch point past the float range, a frame side outside what --window takes;
// the message names the line) or is cut short. A stop signal ends the reading
// (false; stopSignal() tells).
bool loadReplay(const std::string& path, Replay& replay, std::string& error);

// The options of the command line that a recording keeps (and a replay
// takes from its file): --screen, --window, --social.
std::vector<std::string> recordedOptions(const std::vector<std::string>& args);

// Writes a session as it happens. Observe the view with it, call step()
// for every frame and finish() at the end.
class SessionRecorder : public engine::InputObserver {
public:
    ~SessionRecorder() override;
    // Starts the file (replacing one there), owner-only: it holds the options,
    // the social network's names and e-mail among them. False with a message
    // on failure.
    bool open(const std::string& path, unsigned seed, const std::vector<std::string>& options, float frameWidth,
              float frameHeight, std::string& error);
    void step(double seconds);
    void pass(double seconds);
    void advert();
    // The reply to HTTP request `id` handed to the game: inside the frame
    // being run, or between two frames.
    void reply(std::uint64_t id, bool inFrame);
    // Writes the end line and closes. False with a message when the file
    // could not be written whole.
    bool finish(std::string& error);

    void onTouch(TouchPhase phase, int id, const engine::Vec2& framePoint) override;
    void onKey(bool pressed, engine::KeyCode key) override;
    void onFrameSize(float width, float height) override;
    void onApplicationState(bool background) override;

private:
    void line(const std::string& text);
    std::FILE* _file = nullptr;
    std::string _path;
    long _steps = 0;
    long _records = 0;
    std::uint64_t _bytes = 0;
    bool _failed = false;
};

// Hands one record other than a step to the view (or, for the background
// and back, to the application; for a reply, to the HTTP client).
void deliverReplayRecord(const ReplayRecord& record, engine::GLView* view);

// Plays a loaded replay frame by frame, the same way in every mode. Made
// before the game launches: from then on, when the file holds its replies,
// the HTTP client hands each one to the game at the recorded moment.
class ReplayPlayer {
public:
    explicit ReplayPlayer(const Replay& replay);
    // Hands `view` the records before the next frame and gives that frame's
    // time step; false when the recording holds no more frames.
    bool nextFrame(engine::GLView* view, float& seconds);
    // The records up to the next frame, without running it: after the last
    // frame, what the recording holds after it (it still counts for the
    // player data).
    void finish(engine::GLView* view);
    // Touches begun so far, frames played and their simulated seconds.
    int taps() const { return _taps; }
    long frames() const { return _frames; }
    double simulated() const { return _simulated; }

private:
    const Replay& _replay;
    std::size_t _next = 0;
    int _taps = 0;
    long _frames = 0;
    double _simulated = 0;
};

// Applies a loaded replay to the options of this run: its seed, its options
// and its frame size; a fresh temporary data folder when none is given.
// False with a message when that folder cannot be made.
bool applyReplay(const Replay& replay, Options& options, std::string& error);

}  // namespace desktop

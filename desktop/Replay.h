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
//   end STEPS RECORDS                 written last: a file without it is cut short
// Numbers of seconds and pixels are C hexadecimal floats, so they read back exactly.
#include "desktop/Options.h"
#include "engine/app/GLView.h"

#include <cstdio>
#include <string>
#include <vector>

namespace desktop {

// The format this program writes, and the oldest it still reads (format 1
// had no advertisement record; its files read the same).
constexpr int kReplayFormat = 2;
constexpr int kOldestReplayFormat = 1;

struct ReplayRecord {
    enum class Kind { STEP, TOUCH, KEY, SIZE, APPLICATION, PASS, ADVERT };
    Kind kind = Kind::STEP;
    double seconds = 0;  // STEP, PASS
    engine::InputObserver::TouchPhase phase = engine::InputObserver::TouchPhase::BEGAN;  // TOUCH
    int id = 0;          // TOUCH; KEY: the key code
    bool on = false;     // KEY: pressed; APPLICATION: to the background
    float x = 0, y = 0;  // TOUCH: the point; SIZE: width and height
};

struct Replay {
    unsigned seed = 0;
    std::vector<std::string> options;  // as on a command line
    float frameWidth = 0, frameHeight = 0;
    std::vector<ReplayRecord> records;
    long steps = 0;
};

// Reads and checks a whole replay file. False with a message naming the
// file when it cannot be read, is not a replay, comes from another format or
// is cut short.
bool loadReplay(const std::string& path, Replay& replay, std::string& error);

// The options of the command line that a recording keeps (and a replay
// takes from its file): --screen, --window, --social.
std::vector<std::string> recordedOptions(const std::vector<std::string>& args);

// Writes a session as it happens. Observe the view with it, call step()
// for every frame and finish() at the end.
class SessionRecorder : public engine::InputObserver {
public:
    ~SessionRecorder() override;
    // Starts the file (replacing one there). False with a message on failure.
    bool open(const std::string& path, unsigned seed, const std::vector<std::string>& options, float frameWidth,
              float frameHeight, std::string& error);
    void step(double seconds);
    void pass(double seconds);
    void advert();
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
    bool _failed = false;
};

// Hands one record other than a step to the view (or, for the background
// and back, to the application).
void deliverReplayRecord(const ReplayRecord& record, engine::GLView* view);

// Applies a loaded replay to the options of this run: its seed, its options
// and its frame size; a fresh temporary data folder when none is given.
// False with a message when that folder cannot be made.
bool applyReplay(const Replay& replay, Options& options, std::string& error);

}  // namespace desktop

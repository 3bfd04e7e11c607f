#pragma once
// Drives the engine headless for scenario tests: a director with the null
// renderer, a 1920 x 1080 view with an exact-fit design resolution of the
// same size, the recording audio backend, log capture, search paths (the
// generated assets folder "<build>/assets" first, then any the test adds),
// a private writable folder with its own settings database, and seeded
// random generators. Frames advance at a fixed 1/60 s step.
//
// The destructor ends the director and resets every engine singleton
// (HTTP client, director, caches, notification centre, audio, settings, file
// utilities), so the next driver starts clean within the same test program.
#include "engine/base/Types.h"
#include "engine/events/EventKeyboard.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Director;
class RecordingAudioBackend;
class Scene;

class TestDriver {
public:
    struct Options {
        // Extra search paths, tried after the generated assets folder.
        std::vector<std::string> searchPaths;
        // Put the generated assets folder on the search paths.
        bool useGeneratedAssets = true;
        // Seeds the random source (engine/base/Random.h): every stream.
        unsigned seed = 1;
        Size frameSize{1920, 1080};
        Size designSize{1920, 1080};
        // Keep log lines on stderr as well as capturing them.
        bool echoLog = false;
        // Keep log lines for logLines() and hasLog(); off, they are dropped
        // (stderr stays quiet), for a benchmark that never reads them.
        bool keepLog = true;
    };

    TestDriver();
    explicit TestDriver(const Options& options);
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    static constexpr float kFrameTime = 1.0f / 60.0f;

    Director* director() const;
    Scene* runningScene() const;
    // The folder (ending in "/") used as writable path; removed by the destructor.
    const std::string& writablePath() const { return _writablePath; }
    // The generated assets folder ("<build>/assets/").
    static std::string generatedAssetsPath();

    // Runs frames at the fixed step.
    void step(int frames = 1);
    // Runs round(seconds * 60) frames.
    void advance(float seconds);

    // Input at design points (origin bottom-left, y up), converted to frame
    // pixels and fed through the view as the platform would.
    void tap(const Vec2& designPoint, int touchId = 0);  // began + ended
    void touchDown(const Vec2& designPoint, int touchId = 0);
    void touchMove(const Vec2& designPoint, int touchId = 0);
    void touchUp(const Vec2& designPoint, int touchId = 0);
    void touchCancel(const Vec2& designPoint, int touchId = 0);
    void pressKey(KeyCode key);
    void releaseKey(KeyCode key);

    // Log lines written since the driver started (or clearLog).
    const std::vector<std::string>& logLines() const { return _log.lines(); }
    void clearLog() { _log.clear(); }
    // True when a captured line contains the text.
    bool hasLog(const std::string& text) const { return _log.mentions(text); }
    // How many captured lines contain the text.
    int countLog(const std::string& text) const { return _log.countMentions(text); }

    // Names of the effects played, in order.
    std::vector<std::string> playedEffects() const;
    RecordingAudioBackend* audio() const;

private:
    void boot(const Options& options);
    // Destroyed in reverse: the capture ends before the folder goes.
    std::unique_ptr<TempDir> _folder;
    LogCapture _log;
    std::string _writablePath;
};

}  // namespace engine

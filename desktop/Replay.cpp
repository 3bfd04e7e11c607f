/*
 * Writes a played session to a text file, one record a line, and plays such a file back into the
 * app. SessionRecorder appends a line for each event and each frame as it happens, and its
 * finish() closes the file with an end line of counts. loadReplay() checks the file line by line
 * and builds a Replay, and applyReplay() then copies the seed, screen, social settings and frame
 * size into the program's options. ReplayPlayer walks the records in file order, delivering events
 * until it meets a step, whose length it hands back as the next frame's time. Writer and loader
 * share the same words, number format and counting, so a change to one side needs the same change
 * on the other.
 */
#include "desktop/Replay.h"

#include "desktop/Host.h"
#include "engine/app/Application.h"
#include "engine/network/HttpClient.h"
#include "services/phone/SimulatedPhone.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <unistd.h>
#include <algorithm>

namespace desktop {

namespace {

const char* const kMagic = "zarketa-replay";
// A replay file larger than this is not one this program wrote.
constexpr std::size_t kMaxLineLength = 4096;

// These words are the file format for touches. parsePhase() reads them back through this same
// function, so renaming one makes older recordings unreadable.
const char* phaseName(engine::InputObserver::TouchPhase phase) {
    switch (phase) {
    case engine::InputObserver::TouchPhase::BEGAN: return "began";
    case engine::InputObserver::TouchPhase::MOVED: return "moved";
    case engine::InputObserver::TouchPhase::ENDED: return "ended";
    case engine::InputObserver::TouchPhase::CANCELLED: return "cancelled";
    }
    return "?";
}

// Tries the four phases against phaseName(), so there is no second word list to keep in step. An
// unknown word returns false and leaves out unchanged.
bool parsePhase(const std::string& word, engine::InputObserver::TouchPhase& out) {
    using P = engine::InputObserver::TouchPhase;
    for (P p : {P::BEGAN, P::MOVED, P::ENDED, P::CANCELLED})
        if (word == phaseName(p)) {
            out = p;
            return true;
        }
    return false;
}

// Hexadecimal floating point holds the binary value exactly, so strtod() in parseNumber() gets
// back the same double and a replay steps by the very times recorded. With glibc, 0.25 becomes
// "0x1p-2". A rounded decimal form could make the replay drift.
std::string hex(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Accepts a word only if strtod() uses it to the last character, so "1.5x" fails. strtod() also
// reads "inf" and "nan", which is why the result must be finite. On failure out keeps its value.
bool parseNumber(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(word.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Decimal only, with both bounds included. The errno test matters when hi is the largest long, as
// for request ids: strtol() clamps an overflowing number to that same value, which the range test
// alone would let through.
bool parseInt(const std::string& word, long lo, long hi, long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

// Turns both spellings into name and value pairs: "--screen map" and "--screen=map" each give
// "--screen", "map". The flat list therefore has an even length, which open() relies on when it
// steps by two. A name that comes last without a value is dropped, and other arguments are not
// kept.
std::vector<std::string> recordedOptions(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        for (const char* name : {"--screen", "--window", "--social"}) {
            const std::string n = name;
            if (arg == n && i + 1 < args.size()) {
                kept.push_back(n);
                // Moving i on here skips the value in the outer loop, so a value is not taken for
                // an option itself. arg still refers to the name, so the remaining inner passes
                // are harmless.
                kept.push_back(args[++i]);
            } else if (arg.rfind(n + "=", 0) == 0) {
                kept.push_back(n);
                kept.push_back(arg.substr(n.size() + 1));
            }
        }
    }
    return kept;
}

// Fills a local Replay and moves it into the caller's only after the last check, so a refused file
// leaves replay as it was and error says why.
bool loadReplay(const std::string& path, Replay& replay, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the replay \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    auto refuse = [&](const std::string& why) {
        error = "\"" + path + "\" " + why;
        return false;
    };
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every line this program writes ends with a newline: a file that does
    // not was cut off mid-line (once its first line says it is a replay).
    const bool endsInLine = !whole.empty() && whole.back() == '\n';
    std::istringstream lines(whole);
    Replay out;
    std::string text;
    long lineNo = 0;
    bool ended = false, seeded = false;
    long records = 0;
    while (std::getline(lines, text)) {
        ++lineNo;
        if (text.size() > kMaxLineLength) return refuse("is not a zarketa replay (line " + std::to_string(lineNo) + " is too long)");
        std::istringstream words(text);
        std::string kind;
        words >> kind;
        std::vector<std::string> rest;
        for (std::string w; words >> w;) rest.push_back(w);
        // The first line decides whether this is a replay at all. The cut-off test waits until the
        // magic word and format are accepted, so an unrelated file is called "not a replay" and
        // not "cut short".
        if (lineNo == 1) {
            if (kind != kMagic || rest.size() != 1) return refuse("is not a zarketa replay");
            long format = 0;
            if (!parseInt(rest[0], 0, 1000000, format)) return refuse("is not a zarketa replay");
            if (format < kOldestReplayFormat || format > kReplayFormat)
                return refuse("was recorded by another version of zarketa (replay format " + rest[0] +
                              "; this one reads formats " + std::to_string(kOldestReplayFormat) + " to " +
                              std::to_string(kReplayFormat) + ")");
            if (!endsInLine) return refuse("is cut short (its last line stops midway): the recording did not finish");
            out.format = static_cast<int>(format);
            continue;
        }
        // Nothing may follow the end line, not even an empty one. Before it, an empty line matches
        // no kind and is refused as damaged.
        if (ended) return refuse("has lines after its end (line " + std::to_string(lineNo) + ")");
        auto bad = [&]() { return refuse("is damaged at line " + std::to_string(lineNo) + ": \"" + text.substr(0, 80) + "\""); };
        ReplayRecord r;
        // Seed, option and frame lines set up the session: they end in continue, so they are
        // neither stored in records nor counted. They may stand in any order after the first line.
        if (kind == "seed" && rest.size() == 1) {
            long seed = 0;
            if (!parseInt(rest[0], 0, 0xffffffffL, seed)) return bad();
            out.seed = static_cast<unsigned>(seed);
            seeded = true;
            continue;
        } else if (kind == "option" && rest.size() == 2) {
            out.options.push_back(rest[0]);
            out.options.push_back(rest[1]);
            continue;
        } else if (kind == "frame" && rest.size() == 2) {
            double w = 0, h = 0;
            if (!parseNumber(rest[0], w) || !parseNumber(rest[1], h) || w <= 0 || h <= 0) return bad();
            out.frameWidth = static_cast<float>(w);
            out.frameHeight = static_cast<float>(h);
            continue;
        } else if (kind == "step" && rest.size() == 1) {
            r.kind = ReplayRecord::Kind::STEP;
            // A step's length must be from 0 to 3600 seconds. A step counts twice, once in steps
            // and once with the other records below, just as SessionRecorder::step() does.
            if (!parseNumber(rest[0], r.seconds) || r.seconds < 0 || r.seconds > 3600) return bad();
            ++out.steps;
        } else if (kind == "pass" && rest.size() == 1) {
            r.kind = ReplayRecord::Kind::PASS;
            if (!parseNumber(rest[0], r.seconds) || r.seconds < 0 || r.seconds > 3600) return bad();
        } else if (kind == "touch" && rest.size() == 4) {
            r.kind = ReplayRecord::Kind::TOUCH;
            long id = 0;
            double x = 0, y = 0;
            if (!parsePhase(rest[0], r.phase) || !parseInt(rest[1], -1000000, 1000000, id) || !parseNumber(rest[2], x) ||
                !parseNumber(rest[3], y))
                return bad();
            r.id = static_cast<int>(id);
            r.x = static_cast<float>(x);
            r.y = static_cast<float>(y);
        } else if (kind == "key" && rest.size() == 2) {
            r.kind = ReplayRecord::Kind::KEY;
            long code = 0;
            if ((rest[0] != "pressed" && rest[0] != "released") || !parseInt(rest[1], 0, 100000, code)) return bad();
            r.on = rest[0] == "pressed";
            r.id = static_cast<int>(code);
        } else if (kind == "size" && rest.size() == 2) {
            r.kind = ReplayRecord::Kind::SIZE;
            double w = 0, h = 0;
            if (!parseNumber(rest[0], w) || !parseNumber(rest[1], h) || w <= 0 || h <= 0) return bad();
            r.x = static_cast<float>(w);
            r.y = static_cast<float>(h);
        } else if ((kind == "background" || kind == "foreground") && rest.empty()) {
            r.kind = ReplayRecord::Kind::APPLICATION;
            // The flag on depends on the kind: here true means going to the background, while for
            // a key it means pressed.
            r.on = kind == "background";
        } else if (kind == "advert" && rest.empty()) {
            r.kind = ReplayRecord::Kind::ADVERT;
        } else if ((kind == "net" || kind == "reply") && rest.size() == 1 && out.format >= 3) {
            r.kind = kind == "net" ? ReplayRecord::Kind::NET : ReplayRecord::Kind::REPLY;
            long id = 0;
            if (!parseInt(rest[0], 1, std::numeric_limits<long>::max(), id)) return bad();
            r.request = static_cast<std::uint64_t>(id);
        } else if (kind == "end" && rest.size() == 2) {
            long steps = 0, count = 0;
            if (!parseInt(rest[0], 0, 1L << 40, steps) || !parseInt(rest[1], 0, 1L << 40, count)) return bad();
            // Both counts must match what was read, which catches lines lost or added in the
            // middle. A file with a touch, a step, a key and a step must end with "end 2 4"; its
            // seed and frame lines do not count.
            if (steps != out.steps || count != records)
                return refuse("is damaged: its end line counts " + rest[0] + " frames and " + rest[1] +
                              " records, the file holds " + std::to_string(out.steps) + " and " +
                              std::to_string(records));
            ended = true;
            continue;
        } else {
            return lineNo == 1 ? refuse("is not a zarketa replay") : bad();
        }
        out.records.push_back(r);
        ++records;
    }
    if (lineNo == 0) return refuse("is empty: not a zarketa replay");
    if (!seeded || out.frameWidth <= 0) return refuse("is not a whole zarketa replay (its seed or frame size is missing)");
    if (!ended) return refuse("is cut short (no end line): the recording did not finish");
    // The options must be ones this program takes.
    Options check;
    std::string why;
    if (!parseOptions(out.options, check, why)) return refuse("holds an option this program refuses: " + why);
    replay = std::move(out);
    return true;
}

// Closing without finish() writes no end line, so loadReplay() refuses the file as cut short.
SessionRecorder::~SessionRecorder() {
    if (_file) std::fclose(_file);
}

// Writes the first line and the session's setup, replacing a file already at path. options must be
// name and value pairs, as recordedOptions() returns them. The frame size given here is the
// starting one; later changes come through onFrameSize().
bool SessionRecorder::open(const std::string& path, unsigned seed, const std::vector<std::string>& options,
                           float frameWidth, float frameHeight, std::string& error) {
    _file = std::fopen(path.c_str(), "w");
    if (!_file) {
        error = "cannot write the recording \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    _path = path;
    line(std::string(kMagic) + " " + std::to_string(kReplayFormat));
    line("seed " + std::to_string(seed));
    for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
        // The loader splits lines at white space and wants exactly two words after "option", so a
        // value with a space in it would make the whole file unreadable. Such an option is left
        // out of the recording.
        if (options[i + 1].find_first_of(" \t\r\n") != std::string::npos) continue;  // cannot be one word
        line("option " + options[i] + " " + options[i + 1]);
    }
    line("frame " + hex(frameWidth) + " " + hex(frameHeight));
    return !_failed;
}

// A failed write is only remembered in _failed, so play goes on and finish() reports it. Without
// an open file this does nothing.
void SessionRecorder::line(const std::string& text) {
    if (!_file) return;
    if (std::fputs(text.c_str(), _file) < 0 || std::fputc('\n', _file) == EOF) _failed = true;
}

// Events recorded before this line are delivered before this frame when played back, so callers
// must record in the order things happened.
void SessionRecorder::step(double seconds) {
    line("step " + hex(seconds));
    ++_steps;
    ++_records;
}

void SessionRecorder::pass(double seconds) {
    line("pass " + hex(seconds));
    ++_records;
}

void SessionRecorder::advert() {
    line("advert");
    ++_records;
}

// A "net" line comes back as a NET record, played through dispatchLater(), and a "reply" line as a
// REPLY record, played through dispatchNow(). The id must be at least 1, or the loader refuses the
// line.
void SessionRecorder::reply(std::uint64_t id, bool inFrame) {
    line(std::string(inFrame ? "net " : "reply ") + std::to_string(id));
    ++_records;
}

void SessionRecorder::onTouch(TouchPhase phase, int id, const engine::Vec2& p) {
    line(std::string("touch ") + phaseName(phase) + " " + std::to_string(id) + " " + hex(p.x) + " " + hex(p.y));
    ++_records;
}

void SessionRecorder::onKey(bool pressed, engine::KeyCode key) {
    line(std::string("key ") + (pressed ? "pressed " : "released ") + std::to_string(static_cast<int>(key)));
    ++_records;
}

void SessionRecorder::onFrameSize(float width, float height) {
    line("size " + hex(width) + " " + hex(height));
    ++_records;
}

void SessionRecorder::onApplicationState(bool background) {
    line(background ? "background" : "foreground");
    ++_records;
}

// Returns true at once when no file is open, so a second call is harmless. The end line is written
// last because it holds the final counts.
bool SessionRecorder::finish(std::string& error) {
    if (!_file) return true;
    line("end " + std::to_string(_steps) + " " + std::to_string(_records));
    // Output is buffered, so a full disk may show only at the flush or the close. Both results
    // count, and the file is closed even after an earlier failure.
    bool ok = !_failed && std::fflush(_file) == 0 && !std::ferror(_file);
    if (std::fclose(_file) != 0) ok = false;
    _file = nullptr;
    if (!ok) error = "the recording \"" + _path + "\" could not be written whole";
    return ok;
}

// Sends one event to the part of the app that would have received it live. A step does nothing
// here because ReplayPlayer::nextFrame() turns it into a frame. view must not be null for touch,
// key and size records.
void deliverReplayRecord(const ReplayRecord& r, engine::GLView* view) {
    using Kind = ReplayRecord::Kind;
    using P = engine::InputObserver::TouchPhase;
    switch (r.kind) {
    case Kind::STEP: break;
    case Kind::PASS: updateHost(static_cast<float>(r.seconds)); break;
    case Kind::TOUCH: {
        const engine::Vec2 point(r.x, r.y);
        if (r.phase == P::BEGAN) view->handleTouchBegan(r.id, point);
        else if (r.phase == P::MOVED) view->handleTouchMoved(r.id, point);
        else if (r.phase == P::ENDED) view->handleTouchEnded(r.id, point);
        else view->handleTouchCancelled(r.id, point);
        break;
    }
    case Kind::KEY:
        if (r.on) view->handleKeyPressed(static_cast<engine::KeyCode>(r.id));
        else view->handleKeyReleased(static_cast<engine::KeyCode>(r.id));
        break;
    case Kind::SIZE: view->setFrameSize(r.x, r.y); break;
    case Kind::ADVERT:
        if (phone()) phone()->playAdView();
        break;
    case Kind::NET: engine::HttpClient::getInstance()->dispatchLater(r.request); break;
    case Kind::REPLY: engine::HttpClient::getInstance()->dispatchNow(r.request); break;
    case Kind::APPLICATION:
        if (engine::Application* app = engine::Application::getInstance()) {
            if (r.on) app->applicationDidEnterBackground();
            else app->applicationWillEnterForeground();
        }
        break;
    }
}

ReplayPlayer::ReplayPlayer(const Replay& replay) : _replay(replay) {
    // Older files hold no replies: theirs are handed over as they come.
    if (replay.format >= 3) engine::HttpClient::getInstance()->setScriptedDispatch(true);
}

// Delivers the events before the next step, then returns that step's length. With touch, key, step
// 0.25, touch, the first call delivers two events and gives 0.25; the second delivers the last
// touch and returns false, leaving seconds unchanged.
bool ReplayPlayer::nextFrame(engine::GLView* view, float& seconds) {
    const auto& records = _replay.records;
    while (_next < records.size() && records[_next].kind != ReplayRecord::Kind::STEP) {
        const ReplayRecord& r = records[_next++];
        if (r.kind == ReplayRecord::Kind::TOUCH && r.phase == engine::InputObserver::TouchPhase::BEGAN) ++_taps;
        deliverReplayRecord(r, view);
    }
    if (_next >= records.size()) return false;
    seconds = static_cast<float>(records[_next++].seconds);
    ++_frames;
    // Adds the value after narrowing to float, so the total matches the times the caller was
    // given.
    _simulated += static_cast<double>(seconds);
    return true;
}

// Delivers the events that follow the last frame played, for a caller that stops without asking
// nextFrame() again. It halts at the next step, and does nothing if no events are waiting.
void ReplayPlayer::finish(engine::GLView* view) {
    const auto& records = _replay.records;
    while (_next < records.size() && records[_next].kind != ReplayRecord::Kind::STEP)
        deliverReplayRecord(records[_next++], view);
}

// Overrides only what shapes the game and leaves the caller's other options alone. If the recorded
// options do not parse, options is untouched; if the folder cannot be made, the seed, screen,
// social settings and window size have already been replaced.
bool applyReplay(const Replay& replay, Options& options, std::string& error) {
    Options recorded;
    if (!parseOptions(replay.options, recorded, error)) return false;
    options.seed = replay.seed;
    options.screen = recorded.screen;
    options.social = recorded.social;
    // The size comes from the frame line, not from a recorded --window. It is rounded to whole
    // pixels and kept at 1 or more: 1279.6 gives 1280, and 0.3 would round to 0 but gives 1.
    options.windowWidth = std::max(1, static_cast<int>(std::lround(replay.frameWidth)));
    options.windowHeight = std::max(1, static_cast<int>(std::lround(replay.frameHeight)));
    // Without a folder chosen by the user, the replay gets a new empty one, so it neither reads
    // nor changes the player's own data. A folder given with the options is used as it is.
    if (options.dataDir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarketa-replay-XXXXXX";
        // mkdtemp() writes the final name over the X's in place, so it needs a writable buffer
        // that ends in a null character.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            error = "cannot make a fresh data folder for the replay (" + pattern + "): " + std::strerror(errno);
            return false;
        }
        options.dataDir = name.data();
    }
    return true;
}

}  // namespace desktop

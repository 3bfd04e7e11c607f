#include "desktop/Replay.h"

#include "desktop/Host.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "services/phone/SimulatedPhone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace desktop {

namespace {

const char* const kMagic = "zarketa-replay";
// --help and the README state these limits.
static_assert(kMaxReplayBytes == 64u << 20 && kMaxReplayLine == 4096);

const char* phaseName(engine::InputObserver::TouchPhase phase) {
    switch (phase) {
    case engine::InputObserver::TouchPhase::BEGAN: return "began";
    case engine::InputObserver::TouchPhase::MOVED: return "moved";
    case engine::InputObserver::TouchPhase::ENDED: return "ended";
    case engine::InputObserver::TouchPhase::CANCELLED: return "cancelled";
    }
    return "?";
}

bool parsePhase(const std::string& word, engine::InputObserver::TouchPhase& out) {
    using P = engine::InputObserver::TouchPhase;
    for (P p : {P::BEGAN, P::MOVED, P::ENDED, P::CANCELLED})
        if (word == phaseName(p)) {
            out = p;
            return true;
        }
    return false;
}

std::string hex(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

bool parseNumber(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(word.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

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

std::vector<std::string> recordedOptions(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        for (const char* name : {"--screen", "--window", "--social"}) {
            const std::string n = name;
            if (arg == n && i + 1 < args.size()) {
                kept.push_back(n);
                kept.push_back(args[++i]);
            } else if (arg.rfind(n + "=", 0) == 0) {
                kept.push_back(n);
                kept.push_back(arg.substr(n.size() + 1));
            }
        }
        // How the picture fills the frame decides where a click lands; a
        // flag goes with an empty value.
        if (arg == "--stretch") {
            kept.push_back(arg);
            kept.push_back("");
        }
    }
    return kept;
}

namespace {

// What a line holds: its first word and the rest, split at white space.
void splitWords(const std::string& text, std::string& kind, std::vector<std::string>& rest) {
    kind.clear();
    rest.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i == start) break;
        if (kind.empty() && rest.empty()) kind.assign(text, start, i - start);
        else rest.emplace_back(text, start, i - start);
    }
}

// A line of the file as a message shows it: its start, control bytes as '?'.
std::string shown(const std::string& text) {
    std::string out = text.substr(0, 80);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// A number the engine takes as a float: finite, from lo to hi.
bool parseFloat(const std::string& word, double lo, double hi, float& out) {
    double v = 0;
    if (!parseNumber(word, v) || v < lo || v > hi) return false;
    out = static_cast<float>(v);
    return true;
}

// Reads the records of a replay one line at a time; the reader (loadReplay)
// feeds it the lines. Each call is false, with the message in error, once
// the file is refused.
class ReplayParser {
public:
    explicit ReplayParser(const std::string& path, std::string& error) : _path(path), _error(error) {}

    long lines() const { return _lineNo; }

    bool line(const std::string& text) {
        ++_lineNo;
        splitWords(text, _kind, _rest);
        const std::string& kind = _kind;
        const std::vector<std::string>& rest = _rest;
        if (_lineNo == 1) {
            if (kind != kMagic || rest.size() != 1) return refuse("is not a zarketa replay");
            long format = 0;
            if (!parseInt(rest[0], 0, 1000000, format)) return refuse("is not a zarketa replay");
            if (format < kOldestReplayFormat || format > kReplayFormat)
                return refuse("was recorded by another version of zarketa (replay format " + rest[0] +
                              "; this one reads formats " + std::to_string(kOldestReplayFormat) + " to " +
                              std::to_string(kReplayFormat) + ")");
            _out.format = static_cast<int>(format);
            return true;
        }
        if (_ended) return refuse("has lines after its end (line " + std::to_string(_lineNo) + ")");
        auto bad = [&](const std::string& why = {}) {
            return refuse("is damaged at line " + std::to_string(_lineNo) + ": \"" + shown(text) + "\"" +
                          (why.empty() ? "" : " (" + why + ")"));
        };
        const std::string frameSides = "a frame side must be from " + std::to_string(kMinFrameSide) + " to " +
                                       std::to_string(kMaxFrameSide) + " pixels, as --window takes";
        ReplayRecord r;
        if (kind == "seed" && rest.size() == 1) {
            long seed = 0;
            if (!parseInt(rest[0], 0, 0xffffffffL, seed)) return bad();
            _out.seed = static_cast<unsigned>(seed);
            _seeded = true;
            return true;
        } else if (kind == "option" && rest.size() == 2) {
            _out.options.push_back(rest[0]);
            _out.options.push_back(rest[1]);
            return true;
        } else if (kind == "option" && rest.size() == 1) {
            _out.options.push_back(rest[0]);  // a flag
            return true;
        } else if (kind == "frame" && rest.size() == 2) {
            if (!parseFloat(rest[0], kMinFrameSide, kMaxFrameSide, _out.frameWidth) ||
                !parseFloat(rest[1], kMinFrameSide, kMaxFrameSide, _out.frameHeight))
                return bad(frameSides);
            return true;
        } else if (kind == "step" && rest.size() == 1) {
            r.kind = ReplayRecord::Kind::STEP;
            if (!parseNumber(rest[0], r.seconds) || r.seconds < 0 || r.seconds > 3600) return bad();
            ++_out.steps;
        } else if (kind == "pass" && rest.size() == 1) {
            r.kind = ReplayRecord::Kind::PASS;
            if (!parseNumber(rest[0], r.seconds) || r.seconds < 0 || r.seconds > 3600) return bad();
        } else if (kind == "touch" && rest.size() == 4) {
            r.kind = ReplayRecord::Kind::TOUCH;
            long id = 0;
            if (!parsePhase(rest[0], r.phase) || !parseInt(rest[1], -1000000, 1000000, id)) return bad();
            constexpr double kFloatMax = std::numeric_limits<float>::max();
            if (!parseFloat(rest[2], -kFloatMax, kFloatMax, r.x) || !parseFloat(rest[3], -kFloatMax, kFloatMax, r.y))
                return bad("a touch point must be within the range of a float");
            r.id = static_cast<int>(id);
        } else if (kind == "key" && rest.size() == 2) {
            r.kind = ReplayRecord::Kind::KEY;
            long code = 0;
            if ((rest[0] != "pressed" && rest[0] != "released") || !parseInt(rest[1], 0, 100000, code)) return bad();
            r.on = rest[0] == "pressed";
            r.id = static_cast<int>(code);
        } else if (kind == "size" && rest.size() == 2) {
            r.kind = ReplayRecord::Kind::SIZE;
            if (!parseFloat(rest[0], kMinFrameSide, kMaxFrameSide, r.x) ||
                !parseFloat(rest[1], kMinFrameSide, kMaxFrameSide, r.y))
                return bad(frameSides);
        } else if ((kind == "background" || kind == "foreground") && rest.empty()) {
            r.kind = ReplayRecord::Kind::APPLICATION;
            r.on = kind == "background";
        } else if (kind == "advert" && rest.empty()) {
            r.kind = ReplayRecord::Kind::ADVERT;
        } else if ((kind == "net" || kind == "reply") && rest.size() == 1 && _out.format >= 3) {
            r.kind = kind == "net" ? ReplayRecord::Kind::NET : ReplayRecord::Kind::REPLY;
            long id = 0;
            if (!parseInt(rest[0], 1, std::numeric_limits<long>::max(), id)) return bad();
            r.request = static_cast<std::uint64_t>(id);
        } else if (kind == "end" && rest.size() == 2) {
            long steps = 0, count = 0;
            if (!parseInt(rest[0], 0, 1L << 40, steps) || !parseInt(rest[1], 0, 1L << 40, count)) return bad();
            if (steps != _out.steps || count != _records)
                return refuse("is damaged: its end line counts " + rest[0] + " frames and " + rest[1] +
                              " records, the file holds " + std::to_string(_out.steps) + " and " +
                              std::to_string(_records));
            _ended = true;
            return true;
        } else {
            return bad();
        }
        _out.records.push_back(r);
        ++_records;
        return true;
    }

    // After the last line: false unless the file was a whole replay.
    bool finish(Replay& replay) {
        if (_lineNo == 0) return refuse("is empty: not a zarketa replay");
        if (!_seeded || _out.frameWidth <= 0)
            return refuse("is not a whole zarketa replay (its seed or frame size is missing)");
        if (!_ended) return refuse("is cut short (no end line): the recording did not finish");
        // The options must be ones this program takes.
        Options check;
        std::string why;
        if (!parseOptions(_out.options, check, why)) return refuse("holds an option this program refuses: " + why);
        replay = std::move(_out);
        return true;
    }

    bool refuse(const std::string& why) {
        _error = "\"" + _path + "\" " + why;
        return false;
    }

private:
    const std::string& _path;
    std::string& _error;
    Replay _out;
    std::string _kind;
    std::vector<std::string> _rest;
    long _lineNo = 0;
    long _records = 0;
    bool _ended = false;
    bool _seeded = false;
};

// Closes a file descriptor when it goes.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool loadReplay(const std::string& path, Replay& replay, std::string& error) {
    const std::string stopped = "the reading was stopped by a signal";
    auto cannotRead = [&](int why) {
        error = stopSignal() ? stopped : "cannot read the replay \"" + path + "\": " + std::strerror(why);
        return false;
    };
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR && !stopSignal());
    if (fd < 0) return cannotRead(errno);
    const FdCloser closer{fd};
    ReplayParser parser(path, error);
    const std::string tooLarge = "is larger than " + std::to_string(kMaxReplayBytes >> 20) +
                                 " MiB, more than any replay holds (not read further)";
    struct stat st {};
    if (::fstat(fd, &st) != 0) return cannotRead(errno);
    if (S_ISDIR(st.st_mode)) return parser.refuse("is a folder, not a replay file");
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxReplayBytes) return parser.refuse(tooLarge);

    // Read in blocks and cut into lines: no more than the size limit is ever
    // read, nor more than the line limit kept for one line, whatever the file
    // is (a pipe, a device, a file still growing).
    std::vector<char> block(64 * 1024);
    std::string text;
    std::uint64_t total = 0;
    for (;;) {
        if (stopSignal()) {
            error = stopped;
            return false;
        }
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return cannotRead(errno);
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > kMaxReplayBytes) return parser.refuse(tooLarge);
        const char* at = block.data();
        const char* const end = at + n;
        while (at < end) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            const char* stop = newline ? newline : end;
            text.append(at, stop);
            if (text.size() > kMaxReplayLine) {
                const std::string which = "line " + std::to_string(parser.lines() + 1) + " is longer than " +
                                          std::to_string(kMaxReplayLine) + " bytes";
                return parser.refuse(parser.lines() == 0 ? "is not a zarketa replay (" + which + ")"
                                                         : "is damaged: " + which);
            }
            if (!newline) break;
            if (!parser.line(text)) return false;
            text.clear();
            at = newline + 1;
        }
    }
    // Every line this program writes ends with a newline: a file that does
    // not was cut off mid-line (once its first line says it is a replay).
    if (!text.empty()) {
        if (parser.lines() == 0 && !parser.line(text)) return false;
        return parser.refuse("is cut short (its last line stops midway): the recording did not finish");
    }
    return parser.finish(replay);
}

SessionRecorder::~SessionRecorder() {
    if (_file) std::fclose(_file);
}

bool SessionRecorder::open(const std::string& path, unsigned seed, const std::vector<std::string>& options,
                           float frameWidth, float frameHeight, std::string& error) {
    // Owner-only, also when it replaces a file others could read (only the
    // group and other bits are taken away; a device or a pipe is left as it is).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 ||
        (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0) ||
        !(_file = ::fdopen(fd, "w"))) {
        error = "cannot write the recording \"" + path + "\": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    _path = path;
    line(std::string(kMagic) + " " + std::to_string(kReplayFormat));
    line("seed " + std::to_string(seed));
    for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
        if (options[i + 1].find_first_of(" \t\r\n") != std::string::npos) continue;  // cannot be one word
        line("option " + options[i] + (options[i + 1].empty() ? "" : " " + options[i + 1]));
    }
    line("frame " + hex(frameWidth) + " " + hex(frameHeight));
    return !_failed;
}

void SessionRecorder::line(const std::string& text) {
    if (!_file) return;
    if (std::fputs(text.c_str(), _file) < 0 || std::fputc('\n', _file) == EOF) _failed = true;
    const std::uint64_t before = _bytes;
    _bytes += text.size() + 1;
    if (before <= kMaxReplayBytes && _bytes > kMaxReplayBytes)
        engine::logWarning("desktop: the recording \"%s\" is now larger than %llu MiB, the most a replay reads: it "
                           "goes on, but cannot be played again",
                           _path.c_str(), static_cast<unsigned long long>(kMaxReplayBytes >> 20));
}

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

bool SessionRecorder::finish(std::string& error) {
    if (!_file) return true;
    line("end " + std::to_string(_steps) + " " + std::to_string(_records));
    bool ok = !_failed && std::fflush(_file) == 0 && !std::ferror(_file);
    if (std::fclose(_file) != 0) ok = false;
    _file = nullptr;
    if (!ok) error = "the recording \"" + _path + "\" could not be written whole";
    return ok;
}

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
    _simulated += static_cast<double>(seconds);
    return true;
}

void ReplayPlayer::finish(engine::GLView* view) {
    const auto& records = _replay.records;
    while (_next < records.size() && records[_next].kind != ReplayRecord::Kind::STEP)
        deliverReplayRecord(records[_next++], view);
}

bool applyReplay(const Replay& replay, Options& options, std::string& error) {
    Options recorded;
    if (!parseOptions(replay.options, recorded, error)) return false;
    options.seed = replay.seed;
    options.screen = recorded.screen;
    options.social = recorded.social;
    options.stretch = recorded.stretch;
    options.windowWidth = std::max(1, static_cast<int>(std::lround(replay.frameWidth)));
    options.windowHeight = std::max(1, static_cast<int>(std::lround(replay.frameHeight)));
    if (options.dataDir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarketa-replay-XXXXXX";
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

/*
 * Turns the command line into an Options value and writes the help text, both from the table
 * kOptions, so an option is parsed and described by the same row. parseOptions looks up each
 * option, lets the row's function check and store the value, and then tests which options may
 * stand together. checkOptionPaths is a separate step that looks at the disk without changing it.
 * Failures come back as false with a message; the Options may then be partly filled and are not
 * meant for use.
 */
#include "desktop/Options.h"

#include "desktop/Host.h"
#include "desktop/Screens.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace desktop {

namespace {

// The longest simulated run accepted: a week of game time.
constexpr double kMaxSeconds = 7 * 24 * 3600.0;

// The whole text must be a number: "12s" stops strtod at the 's' and is refused, while "1e3" gives
// 1000. errno is cleared first because strtod sets it on overflow but never resets it. The
// isfinite test is what turns away "nan", which would pass both range comparisons. On failure out
// keeps its old value.
bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > kMaxSeconds) return false;
    out = v;
    return true;
}

// A leading sign is refused before the conversion because strtoull accepts "-1" and wraps it to a
// huge value. The result is read into 64 bits so that 4294967296 is seen as too large instead of
// being cut down to 0.
bool parseSeed(const std::string& text, unsigned& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > 0xffffffffULL) return false;
    out = static_cast<unsigned>(v);
    return true;
}

// "WxH" with both sides from kMinFrameSide to kMaxFrameSide pixels.
bool parseWindowSize(const std::string& text, int& w, int& h) {
    // Splits at the first 'x', so "1280x720" gives "1280" and "720", and "1x2x3" fails later
    // because "2x3" is not all digits.
    auto x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto side = [](const std::string& part, int& out) {
        // Five digits at most keep the number within 99999, so atoi cannot overflow.
        if (part.empty() || part.size() > 5) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        int v = std::atoi(part.c_str());
        if (v < kMinFrameSide || v > kMaxFrameSide) return false;
        out = v;
        return true;
    };
    // The width is stored before the height is looked at, so a bad height can leave w changed
    // although the result is false.
    return side(text.substr(0, x), w) && side(text.substr(x + 1), h);
}

// Wraps a comma-separated list into lines of at most 78 columns, each
// indented like the option texts.
std::string wrapList(const std::string& list) {
    // Items are taken with their comma and joined by one space. A line of 70 columns and an item
    // of 8 would make 70 + 1 + 8 = 79, over the limit, so the item starts a new line. An item too
    // long for any line is not broken but gets a line to itself.
    const std::string indent(20, ' ');
    std::string out, line = indent;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(", ", start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start + 1);
        start = comma == std::string::npos ? list.size() : comma + 2;
        if (line.size() > indent.size() && line.size() + 1 + item.size() > 78) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    return out + line + "\n";
}

// The screens --screen opens, one line each.
std::string screenList() {
    std::string text;
    for (const ScreenEntry& entry : screenEntries()) {
        std::string line = std::string("                      ") + entry.name;
        // Pads to column 36 but leaves at least one space before the description: 30 characters
        // grow to 36, and 40 grow to 41.
        line.resize(std::max<std::size_t>(line.size() + 1, 36), ' ');
        text += line + entry.what + "\n";
    }
    return text;
}

// A plain function without arguments, as the table's `more` column needs. The help text must
// separate its entries with ", ", the only place where wrapList can break a line.
std::string socialList() { return wrapList(services::SimulatedSocialSettings::helpText()); }

// How the value of an option goes into the options: false with a message
// that names the option (`name`, as written) when the value will not do.
using Parse = bool (*)(const std::string& name, const std::string& value, Options& options, std::string& error);

// A flag: no value, sets its field.
template <bool Options::*Field>
bool flag(const std::string&, const std::string&, Options& options, std::string&) {
    // The field is a template argument, so each flag gets a function of its own that fits the
    // Parse pointer without any captured state. Giving a flag twice changes nothing.
    options.*Field = true;
    return true;
}

// A file name, which must not be empty.
template <std::string Options::*Field>
bool fileName(const std::string& name, const std::string& value, Options& options, std::string& error) {
    // An empty name, as in "--record=", has to be refused because the later checks read an empty
    // field as "option not given".
    options.*Field = value;
    if (value.empty()) error = name + " needs a file name";
    return !value.empty();
}

// Simulated seconds, noting that they were given.
template <double Options::*Field, bool Options::*Given>
bool seconds(const std::string& name, const std::string& value, Options& options, std::string& error) {
    // The 604800 in the message is kMaxSeconds (7 * 24 * 3600) written out, so the two must change
    // together.
    if (!parseSeconds(value, options.*Field)) {
        error = name + " wants a number of seconds above 0 and at most 604800, not \"" + value + "\"";
        return false;
    }
    options.*Given = true;
    return true;
}

// Borrows parseSeed for its strict whole-number check and narrows the range afterwards; the upper
// limit also makes the cast to int lossless.
bool games(const std::string&, const std::string& value, Options& options, std::string& error) {
    unsigned games = 0;
    if (!parseSeed(value, games) || games < 1 || games > 1000000) {
        error = "--games wants a number of games from 1 to 1000000, not \"" + value + "\"";
        return false;
    }
    options.games = static_cast<int>(games);
    // A run counted in games gets the longest time limit unless the user chose one. Both orders
    // work: after "--seconds 60" the flag keeps the 60, and a "--seconds 60" that follows
    // overwrites the value set here.
    if (!options.secondsGiven) options.seconds = kMaxSeconds;
    return true;
}

bool seed(const std::string&, const std::string& value, Options& options, std::string& error) {
    unsigned seed = 0;
    if (!parseSeed(value, seed)) {
        error = "--seed wants a whole number from 0 to 4294967295, not \"" + value + "\"";
        return false;
    }
    options.seed = seed;
    return true;
}

// Refuses only the empty name here; whether the path can be a folder is left to checkOptionPaths.
bool dataDir(const std::string&, const std::string& value, Options& options, std::string& error) {
    options.dataDir = value;
    if (value.empty()) error = "--data-dir needs a folder name";
    return !value.empty();
}

bool serviceUrl(const std::string&, const std::string& value, Options& options, std::string& error) {
    options.serviceUrl = value;
    return checkServiceUrl(value, error);
}

// Cuts at the first '=' only, so a value may hold more of them: "name=a=b" gives key "name" and
// value "a=b". Without any '=' apply() is not called, `why` stays empty and the message falls back
// to "wants KEY=VALUE". Repeated options add up in the same options.social.
bool social(const std::string&, const std::string& setting, Options& options, std::string& error) {
    const auto eq = setting.find('=');
    const std::string key = setting.substr(0, eq);
    const std::string val = eq == std::string::npos ? std::string() : setting.substr(eq + 1);
    std::string why;
    if (eq == std::string::npos || !options.social.apply(key, val, why)) {
        error = "--social " + setting + ": " + (why.empty() ? "wants KEY=VALUE" : why);
        return false;
    }
    return true;
}

bool window(const std::string&, const std::string& value, Options& options, std::string& error) {
    if (parseWindowSize(value, options.windowWidth, options.windowHeight)) return true;
    // The limits are spelled out in this text while the check uses kMinFrameSide and
    // kMaxFrameSide, so a change to those has to be made here too.
    error = "--window wants WIDTHxHEIGHT in pixels, each from 64 to 16384 (say 1280x720), not \"" + value + "\"";
    return false;
}

bool screen(const std::string&, const std::string& value, Options& options, std::string& error) {
    options.screen = value;
    if (findScreen(value)) return true;
    error = "--screen wants one of the names --help lists, not \"" + value + "\"";
    return false;
}

// One option: how it is written (aliases first, "-h, --help"), the value it
// takes as --help shows it (null for a flag), how the value goes into the
// options, and its --help text (the first line beside the name, the others
// indented below it), with lines built at run time after it. A row without a
// name is a line of --help's own (a heading, a note).
struct OptionRow {
    const char* name;
    // Besides being help text, this decides how parseOptions reads the option: null means that a
    // value is an error, anything else that one is required.
    const char* value;
    // Null in rows without a name, which findOption skips, so it is never called for them.
    Parse parse;
    // Must not be null in any row, since usageText makes a string of it.
    const char* help;
    std::string (*more)();
};

// The order of the rows is the order of the help text, headings included. A new option that shapes
// the game also needs an entry in parseOptions' list of options refused with --replay, which is
// kept apart from this table.
const OptionRow kOptions[] = {
    {"--headless", nullptr, flag<&Options::headless>,
     "run without a window: a bot plays complete games (game,\n"
     "game over, now and then a purchase in the store when not\n"
     "recording, replay), one line per game and purchase, a\n"
     "summary at the end", nullptr},
    {"--app", nullptr, flag<&Options::app>,
     "with --headless: the bot drives the whole app from launch\n"
     "(splash, poster, title, loadout, store, games with pause and\n"
     "game over, leaderboard after the social login, free coins,\n"
     "tutorial, rank, credits), tapping the buttons on screen and\n"
     "pressing Back; one line per screen change, purchase and game,\n"
     "the screens visited and a summary at the end", nullptr},
    {"--seconds", "N", seconds<&Options::seconds, &Options::secondsGiven>,
     "simulated seconds of a headless run (default 120)", nullptr},
    {"--games", "N", games,
     "end a headless run after N complete games (no time limit\n"
     "unless --seconds is given)", nullptr},
    {"--seed", "S", seed,
     "seed of the game's random generator and the bot\n"
     "(default: drawn at start and printed)", nullptr},
    {"--data-dir", "DIR", dataDir,
     "player data folder (default $XDG_DATA_HOME/zarketa,\n"
     "else ~/.local/share/zarketa)", nullptr},
    {"--verbose", nullptr, flag<&Options::verbose>, "every log line on stderr (default: warnings and errors)",
     nullptr},
    {"--quiet", nullptr, flag<&Options::quiet>,
     "no log lines on stderr\n"
     "(the full log is always written to zarketa.log in the\n"
     "data folder, replaced each run)", nullptr},
    {"--service-url", "URL", serviceUrl,
     "the profile and score service's root (http:// or https://);\n"
     "default: the reference service, run inside the game's\n"
     "process without a socket, its data in the data folder", nullptr},
    {"--service-ca", "FILE", fileName<&Options::serviceCa>,
     "with an https:// --service-url: verify the service's\n"
     "certificate against this authority (PEM) instead of the\n"
     "system's, as for a test fleet (server/fleet.sh)", nullptr},
    {"--social", "KEY=VALUE", social, "a setting of the simulated social network (repeatable);", socialList},
    {nullptr, nullptr, nullptr, "\nWithout --headless the game opens a window:\n", nullptr},
    {"--window", "WxH", window, "window size in pixels (default 1280x720; resizable)", nullptr},
    {"--fullscreen", nullptr, flag<&Options::fullscreen>, "fill the screen", nullptr},
    {"--mute", nullptr, flag<&Options::mute>, "no sound", nullptr},
    {"--stretch", nullptr, flag<&Options::stretch>,
     "stretch the picture over the whole window, as a phone\n"
     "does (default: keep its proportions, with bars beside\n"
     "or above it when the window has another shape)", nullptr},
    {"--screenshot", "FILE", fileName<&Options::screenshot>,
     "render offscreen (no display needed), write the frame\n"
     "as a PNG after --after seconds and exit", nullptr},
    {"--after", "SECONDS", seconds<&Options::after, &Options::afterGiven>,
     "simulated seconds before the screenshot (default 5)", nullptr},
    {"--screen", "NAME", screen, "open one screen directly (with a window or --screenshot):", screenList},
    {"--fps", nullptr, flag<&Options::fps>, "draw the frame time and rate in a corner of the window", nullptr},
    {nullptr, nullptr, nullptr,
     "Mouse press, drag and release are touches; Escape and Backspace are Back;\n"
     "A plays an advertisement view, as the phone app reports one.\n"
     "\n"
     "Recording and replaying a session (any mode):\n",
     nullptr},
    {"--record", "FILE", fileName<&Options::record>,
     "write the seed, the options, every input and every frame's\n"
     "time step to FILE (owner-only: it holds the options given,\n"
     "the --social values such as names and e-mail among them)", nullptr},
    {"--replay", "FILE", fileName<&Options::replay>,
     "play FILE again (in the window, or with --headless or\n"
     "--screenshot OUT for the last frame); the player data is\n"
     "--data-dir DIR, else a fresh temporary folder; a file past\n"
     "64 MiB or with a line past 4096 bytes is refused", nullptr},
    {nullptr, nullptr, nullptr, "\n", nullptr},
    {"-h, --help", nullptr, flag<&Options::help>, "this text", nullptr},
    {nullptr, nullptr, nullptr,
     "\n"
     "Exit status:\n"
     "  0    the run did what it was asked: its seconds or games played, the\n"
     "       window closed or the game ended, the screenshot written\n"
     "  1    the run failed: a replay refused, no display, a data folder that\n"
     "       cannot be made, a screenshot or a recording not written whole\n"
     "  2    a usage error: an unknown option, a bad value, options that do\n"
     "       not go together, a data folder that is a file, a file to write\n"
     "       in a folder that does not exist (nothing is made on disk)\n"
     "  130  stopped by SIGINT, and\n"
     "  143  stopped by SIGTERM (128 + the signal's number): the run stops\n"
     "       cleanly at any moment, the stores closed and a recording ended\n"
     "       whole; its last line, also the log file's, says what stopped it\n",
     nullptr},
};

// The row that `name` ("--seed", "-h") is written as, or null.
const OptionRow* findOption(const std::string& name) {
    // Walks the aliases of each row: "-h, --help" is tried as characters 0 to 2, then from 4 to
    // the end. Only a full match counts, so "--screen" does not find "--screenshot" and shortened
    // names are unknown.
    for (const OptionRow& row : kOptions) {
        if (!row.name) continue;
        const std::string names = row.name;
        for (std::size_t start = 0; start < names.size();) {
            std::size_t end = names.find(", ", start);
            if (end == std::string::npos) end = names.size();
            if (names.compare(start, end - start, name) == 0 && name.size() == end - start) return &row;
            start = end + 2;
        }
    }
    return nullptr;
}

}  // namespace

// Options are applied from left to right onto what the caller passes in, so the last of two equal
// options wins. The rules about combinations wait until the loop is done, which makes them
// independent of the order on the command line.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--name value" and "--name=value" both work for options with a value.
        std::string name = arg, value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // Only the first '=' separates name and value, so "--social=name=Ann" hands "name=Ann"
            // to the row. Arguments with a single dash are not split.
            if (auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        const OptionRow* row = findOption(name);
        if (!row) {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
        if (!row->value && inlineValue) {
            error = name + " takes no value";
            return false;
        }
        if (row->value && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // Takes the next argument as it stands and steps over it, so a value may itself begin
            // with a dash.
            value = args[++i];
        }
        if (!row->parse(name, value, options, error)) return false;
    }
    options.args = args;
    // Looks at the arguments as typed, because the fields alone cannot tell a default from a value
    // the user gave. The added "=" keeps prefixes apart: "--screen=" does not match
    // "--screenshot=out.png", which is allowed with a replay.
    if (!options.replay.empty()) {
        // What shapes the game comes from the file.
        for (const char* taken : {"--seed", "--screen", "--social", "--window", "--stretch", "--seconds", "--games", "--record"}) {
            for (const std::string& arg : args) {
                if (arg == taken || arg.rfind(std::string(taken) + "=", 0) == 0) {
                    error = std::string(taken) + " does not go with --replay: the replay takes the seed, the options "
                            "and the length from its file";
                    return false;
                }
            }
        }
    }
    // An empty serviceUrl fails this test as well, so a certificate authority is refused for the
    // in-process service, which has no TLS connection to verify.
    if (!options.serviceCa.empty() && options.serviceUrl.rfind("https://", 0) != 0) {
        error = "--service-ca goes with an https:// --service-url";
        return false;
    }
    // Comes after the URL test, so the file is looked at only when the URL can make use of it.
    if (!options.serviceCa.empty() && ::access(options.serviceCa.c_str(), R_OK) != 0) {
        error = "--service-ca: cannot read \"" + options.serviceCa + "\"";
        return false;
    }
    // Tests the flag and not the number, since `after` has a default; even a typed value equal to
    // that default is refused without a screenshot.
    if (options.afterGiven && options.screenshot.empty()) {
        error = "--after goes with --screenshot FILE";
        return false;
    }
    if (options.app && !options.headless) {
        error = "--app goes with --headless";
        return false;
    }
    // --screenshot needs no mention here: --app has just been shown to need --headless, and the
    // last check refuses --headless with --screenshot.
    if (options.app && (!options.record.empty() || !options.replay.empty() || !options.screen.empty())) {
        error = "--app starts the whole app from launch: it does not go with --record, --replay or --screen";
        return false;
    }
    // startLogging would take both: one switches stderr off, the other lowers its threshold to
    // Debug, and the second would have no effect.
    if (options.quiet && options.verbose) {
        error = "--quiet and --verbose cannot be combined";
        return false;
    }
    if (options.headless && !options.screenshot.empty()) {
        error = "--headless and --screenshot cannot be combined";
        return false;
    }
    return true;
}

namespace {

// The folder a file of `path` goes into.
std::string folderOf(const std::string& path) {
    // "a.png" gives ".", "out/a.png" gives "out", and "/a.png" gives "/", which needs its own case
    // because the text before the slash is empty.
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A file the run writes (named by `option`): its folder must exist, and it must not be a folder itself.
bool checkOutputFile(const char* option, const std::string& path, std::string& error) {
    // Empty means the option was not given, as fileName lets no empty name through.
    if (path.empty()) return true;
    struct stat st {};
    // A failing stat is no error at this point: the output file usually does not exist yet.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = std::string(option) + " wants a file name, and \"" + path + "\" is a folder";
        return false;
    }
    const std::string folder = folderOf(path);
    const int found = ::stat(folder.c_str(), &st);
    // Kept at once because the string work below may change errno. It has a meaning only when stat
    // failed.
    const int why = errno;
    if (found == 0 && S_ISDIR(st.st_mode)) return true;
    error = std::string(option) + " " + path + ": the folder \"" + folder + "\" ";
    // For "a.txt/b.png" with a.txt a plain file, the stat succeeds and this branch answers. For
    // "a.txt/sub/b.png" it fails with ENOTDIR, which is reported as a folder that does not exist.
    if (found == 0) error += "is not a folder";
    else if (why == ENOENT || why == ENOTDIR) error += "does not exist";
    else error += std::string("cannot be used (") + std::strerror(why) + ")";
    return false;
}

}  // namespace

// A data folder that is missing passes, since prepareHost creates it; what fails is a path that
// can never become a folder. Other stat errors, such as a lack of permission, are not reported
// here.
bool checkOptionPaths(const Options& options, std::string& error) {
    if (!options.dataDir.empty()) {
        struct stat st {};
        const int found = ::stat(options.dataDir.c_str(), &st);
        if ((found == 0 && !S_ISDIR(st.st_mode)) || (found != 0 && errno == ENOTDIR)) {
            error = "--data-dir wants a folder, and \"" + options.dataDir + "\" is " +
                    (found == 0 ? "not one" : "below a file");
            return false;
        }
    }
    // Stops at the first failure, so error holds the message for one option and is not overwritten
    // by the next.
    return checkOutputFile("--record", options.record, error) &&
           checkOutputFile("--screenshot", options.screenshot, error);
}

std::string usageText(const std::string& program) {
    std::string text = "Usage: " + program + " [options]\n"
                       "Zarketa Assault on the desktop.\n"
                       "\n";
    const std::string indent(20, ' ');
    for (const OptionRow& row : kOptions) {
        // A heading is copied as it stands and brings its own line breaks, without label or
        // indent.
        if (!row.name) {
            text += row.help;
            continue;
        }
        // "  --games N" has 11 characters and is filled up to 20. "  --social KEY=VALUE" already
        // has 20, so it gets two spaces and its text starts at column 22.
        std::string label = std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
        // The texts start in one column; a label that reaches it keeps two spaces.
        label += label.size() < indent.size() ? std::string(indent.size() - label.size(), ' ') : "  ";
        const std::string help = row.help;
        // The `<=` lets an empty help text still print its label once. With "a\nb" the start goes
        // 0, 2, 4 and ends past size 3. A help text ending in a line break would add a line of
        // indent only, so option rows leave it out.
        for (std::size_t start = 0, line = 0; start <= help.size(); ++line) {
            std::size_t end = help.find('\n', start);
            if (end == std::string::npos) end = help.size();
            text += (line == 0 ? label : indent) + help.substr(start, end - start) + "\n";
            start = end + 1;
        }
        // Lists built at run time follow the fixed text and must bring their own indent and final
        // line break.
        if (row.more) text += row.more();
    }
    return text;
}

}  // namespace desktop

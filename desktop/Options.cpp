/*
 * Turns the command line into an Options value and writes the --help text. parseOptions walks the
 * arguments once, checking each value as it comes, and leaves the rules about options that exclude
 * or need each other to the end, so the order on the command line does not affect them. A failure
 * returns false with a message and can leave Options partly filled, so the caller must not go on
 * with it. usageText fetches the screen list and the social settings from the code that defines
 * them, and holds the rest as plain text.
 */
#include "desktop/Options.h"

#include "desktop/Host.h"
#include "desktop/Screens.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace desktop {

namespace {

// The longest simulated run accepted: a week of game time.
constexpr double kMaxSeconds = 7 * 24 * 3600.0;

// The whole text must be the number: strtod stops at the first character it cannot use, so "5s"
// leaves end at "s" and is refused. On failure out keeps its earlier value.
bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a new one.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan". A NaN makes both range comparisons false, so only
    // isfinite stops it.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > kMaxSeconds) return false;
    out = v;
    return true;
}

// Serves --games as well as --seed. Signs are refused up front because strtoull accepts a minus
// and wraps the value round to a large positive one.
bool parseSeed(const std::string& text, unsigned& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // Compared while still 64 bits wide: 4294967296 is seen as too large here, where the cast
    // below would turn it into 0.
    if (errno != 0 || *end != '\0' || v > 0xffffffffULL) return false;
    out = static_cast<unsigned>(v);
    return true;
}

// "WxH" with both sides from 64 to 16384 pixels.
bool parseWindowSize(const std::string& text, int& w, int& h) {
    // Splits at the first "x": "1280x720" gives "1280" and "720". With a second "x", as in
    // "64x64x64", the rest fails the digit test in side.
    auto x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto side = [](const std::string& part, int& out) {
        // Five digits are enough for 16384 and keep the number at 99999 or less, so atoi cannot
        // overflow.
        if (part.empty() || part.size() > 5) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        int v = std::atoi(part.c_str());
        if (v < 64 || v > 16384) return false;
        out = v;
        return true;
    };
    // The width is stored before the height is looked at, so a bad height leaves w changed.
    // parseOptions gives up in that case.
    return side(text.substr(0, x), w) && side(text.substr(x + 1), h);
}

// Wraps a comma-separated list into lines of at most 78 columns, each
// indented like the option texts.
std::string wrapList(const std::string& list) {
    // As wide as the option column in usageText; a line no longer than this holds no item yet.
    const std::string indent(20, ' ');
    std::string out, line = indent;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(", ", start);
        // The + 1 keeps the comma with its item: "a, b" gives "a," and then "b", because start
        // moves on past both the comma and the space.
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start + 1);
        start = comma == std::string::npos ? list.size() : comma + 2;
        // The 1 counts the joining space: on a line of 70 columns an item of 7 still fits (78),
        // and one of 8 moves to the next line. An item too long for any line gets one of its own,
        // with no blank line before it.
        if (line.size() > indent.size() && line.size() + 1 + item.size() > 78) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    // The last line is still unwritten when the loop ends. An empty list gives one line of
    // indentation.
    return out + line + "\n";
}

}  // namespace

// args must not include the program's own name, which would be refused as an unknown option. When
// an option is repeated the last value wins, except that each --social setting is applied in turn.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--name value" and "--name=value" both work for options with a value.
        std::string name = arg, value;
        // Kept apart from value so that "--data-dir=" counts as an empty value, and not as a
        // request for the next argument.
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first equals sign only, so "--social=KEY=VALUE" gives the name
            // "--social" and the value "KEY=VALUE".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        // Moves i past the value it takes, so the loop does not read it again as an option. The
        // next argument is taken whatever it looks like: "--record --mute" records to a file named
        // "--mute".
        auto takeValue = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Refuses "--headless=no" and the like, which would otherwise switch the option on.
        auto noValue = [&]() {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
            return true;
        };

        // Parsing goes on after this, so a bad option later on the line still gives an error
        // instead of the help.
        if (name == "--help" || name == "-h") {
            if (!noValue()) return false;
            options.help = true;
        } else if (name == "--headless") {
            if (!noValue()) return false;
            options.headless = true;
        } else if (name == "--app") {
            if (!noValue()) return false;
            options.app = true;
        } else if (name == "--quiet") {
            if (!noValue()) return false;
            options.quiet = true;
        } else if (name == "--verbose") {
            if (!noValue()) return false;
            options.verbose = true;
        } else if (name == "--seconds") {
            std::string text;
            if (!takeValue(text)) return false;
            if (!parseSeconds(text, options.seconds)) {
                // The limit is typed out here and for --after: 7 * 24 * 3600 = 604800. It has to
                // change together with kMaxSeconds.
                error = "--seconds wants a number of seconds above 0 and at most 604800, not \"" + text + "\"";
                return false;
            }
            // Makes the order of --seconds and --games irrelevant: given first, this flag stops
            // --games from replacing the length; given second, the length parsed above overwrites
            // what --games had set.
            options.secondsGiven = true;
        } else if (name == "--games") {
            std::string text;
            if (!takeValue(text)) return false;
            unsigned games = 0;
            // parseSeed lets 0 through, hence the lower bound. The upper one also keeps the cast
            // to int in range.
            if (!parseSeed(text, games) || games < 1 || games > 1000000) {
                error = "--games wants a number of games from 1 to 1000000, not \"" + text + "\"";
                return false;
            }
            options.games = static_cast<int>(games);
            // "No time limit" is in fact the longest run allowed, a week of game time.
            if (!options.secondsGiven) options.seconds = kMaxSeconds;
        } else if (name == "--seed") {
            std::string text;
            if (!takeValue(text)) return false;
            unsigned seed = 0;
            if (!parseSeed(text, seed)) {
                error = "--seed wants a whole number from 0 to 4294967295, not \"" + text + "\"";
                return false;
            }
            options.seed = seed;
        } else if (name == "--data-dir") {
            if (!takeValue(options.dataDir)) return false;
            // An empty dataDir means the default folder to prepareHost, so "--data-dir=" would
            // quietly play on the wrong data.
            if (options.dataDir.empty()) {
                error = "--data-dir needs a folder name";
                return false;
            }
        } else if (name == "--window") {
            std::string text;
            if (!takeValue(text)) return false;
            if (!parseWindowSize(text, options.windowWidth, options.windowHeight)) {
                error = "--window wants WIDTHxHEIGHT in pixels, each from 64 to 16384 (say 1280x720), not \"" +
                        text + "\"";
                return false;
            }
        } else if (name == "--fullscreen") {
            if (!noValue()) return false;
            options.fullscreen = true;
        } else if (name == "--mute") {
            if (!noValue()) return false;
            options.mute = true;
        } else if (name == "--screenshot") {
            if (!takeValue(options.screenshot)) return false;
            // Later checks read an empty name as "no screenshot asked for", so an empty value has
            // to stop here. The same holds for --record and --replay.
            if (options.screenshot.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
        } else if (name == "--after") {
            std::string text;
            if (!takeValue(text)) return false;
            if (!parseSeconds(text, options.after)) {
                error = "--after wants a number of seconds above 0 and at most 604800, not \"" + text + "\"";
                return false;
            }
            // The number alone cannot show whether --after was typed, since it has a default; the
            // check below that it comes with --screenshot needs to know.
            options.afterGiven = true;
        } else if (name == "--screen") {
            if (!takeValue(options.screen)) return false;
            // Looked up already here, so a mistyped name ends the run before the host is set up
            // and the game launched.
            if (!findScreen(options.screen)) {
                error = "--screen wants one of the names --help lists, not \"" + options.screen + "\"";
                return false;
            }
        } else if (name == "--service-url") {
            if (!takeValue(options.serviceUrl)) return false;
            // An empty value fails this check too, so "--service-url=" does not select the
            // in-process service; leaving the option out does.
            if (!checkServiceUrl(options.serviceUrl, error)) return false;
        } else if (name == "--social") {
            std::string setting;
            if (!takeValue(setting)) return false;
            const auto eq = setting.find('=');
            // Without an equals sign eq is npos and key becomes the whole text. The test below
            // then stops before apply, why stays empty, and the message falls back to "wants
            // KEY=VALUE".
            const std::string key = setting.substr(0, eq);
            const std::string val = eq == std::string::npos ? std::string() : setting.substr(eq + 1);
            std::string why;
            if (eq == std::string::npos || !options.social.apply(key, val, why)) {
                error = "--social " + setting + ": " + (why.empty() ? "wants KEY=VALUE" : why);
                return false;
            }
        } else if (name == "--fps") {
            if (!noValue()) return false;
            options.fps = true;
        } else if (name == "--record") {
            if (!takeValue(options.record)) return false;
            if (options.record.empty()) {
                error = "--record needs a file name";
                return false;
            }
        } else if (name == "--replay") {
            if (!takeValue(options.replay)) return false;
            if (options.replay.empty()) {
                error = "--replay needs a file name";
                return false;
            }
        } else {
            // Shows arg and not name, so the user sees the argument as typed, with its "=value"
            // part.
            error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    options.args = args;
    if (!options.replay.empty()) {
        // What shapes the game comes from the file.
        for (const char* taken : {"--seed", "--screen", "--social", "--window", "--seconds", "--games", "--after", "--record"}) {
            // Searches the arguments as typed, because a field that holds its default cannot show
            // whether its option was given. A match must be exact or go on with "=", so "--seed=5"
            // is caught while "--screenshot", which a replay allows, is not taken for "--screen".
            for (const std::string& arg : args) {
                if (arg == taken || arg.rfind(std::string(taken) + "=", 0) == 0) {
                    error = std::string(taken) + " does not go with --replay: the replay takes the seed, the options "
                            "and the length from its file";
                    return false;
                }
            }
        }
    }
    if (options.afterGiven && options.screenshot.empty()) {
        error = "--after goes with --screenshot FILE";
        return false;
    }
    if (options.app && !options.headless) {
        error = "--app goes with --headless";
        return false;
    }
    // Each of the three is non-empty only when its option was given, because parsing refuses empty
    // values for them.
    if (options.app && (!options.record.empty() || !options.replay.empty() || !options.screen.empty())) {
        error = "--app starts the whole app from launch: it does not go with --record, --replay or --screen";
        return false;
    }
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

// The screens --screen opens, one line each.
static std::string screenList() {
    std::string text;
    for (const ScreenEntry& entry : screenEntries()) {
        std::string line = std::string("                      ") + entry.name;
        // Pads the name so that the descriptions start at column 36. A longer name still gets one
        // space: a line of 40 characters grows to 41.
        line.resize(std::max<std::size_t>(line.size() + 1, 36), ' ');
        text += line + entry.what + "\n";
    }
    return text;
}

// The defaults and limits in this text are typed by hand, so a change to a default in Options or
// to a check in parseOptions needs the same change here. Only the screens and the social settings
// follow their tables on their own.
std::string usageText(const std::string& program) {
    return "Usage: " + program + " [options]\n"
           "Zarketa Assault on the desktop.\n"
           "\n"
           "  --headless        run without a window: a bot plays complete games (game,\n"
           "                    game over, now and then a purchase in the store when not\n"
           "                    recording, replay), one line per game and purchase, a\n"
           "                    summary at the end\n"
           "  --app             with --headless: the bot drives the whole app from launch\n"
           "                    (splash, poster, title, loadout, store, games with pause and\n"
           "                    game over, leaderboard after the social login, free coins,\n"
           "                    tutorial, rank, credits), tapping the buttons on screen and\n"
           "                    pressing Back; one line per screen change, purchase and game,\n"
           "                    the screens visited and a summary at the end\n"
           "  --seconds N       simulated seconds of a headless run (default 120)\n"
           "  --games N         end a headless run after N complete games (no time limit\n"
           "                    unless --seconds is given)\n"
           "  --seed S          seed of the game's random generator and the bot\n"
           "                    (default: drawn at start and printed)\n"
           "  --data-dir DIR    player data folder (default $XDG_DATA_HOME/zarketa,\n"
           "                    else ~/.local/share/zarketa)\n"
           "  --verbose         every log line on stderr (default: warnings and errors)\n"
           "  --quiet           no log lines on stderr\n"
           "                    (the full log is always written to zarketa.log in the\n"
           "                    data folder, replaced each run)\n"
           "  --service-url URL the profile and score service's root (http:// or https://);\n"
           "                    default: a reference service run in-process on loopback,\n"
           "                    its data in the data folder\n"
           "  --social KEY=VALUE  a setting of the simulated social network (repeatable);\n"
           + wrapList(services::SimulatedSocialSettings::helpText()) +
           "\n"
           "Without --headless the game opens a window:\n"
           "  --window WxH      window size in pixels (default 1280x720; resizable)\n"
           "  --fullscreen      fill the screen\n"
           "  --mute            no sound\n"
           "  --screenshot FILE render offscreen (no display needed), write the frame\n"
           "                    as a PNG after --after seconds and exit\n"
           "  --after SECONDS   simulated seconds before the screenshot (default 5)\n"
           "  --screen NAME     open one screen directly (with a window or --screenshot):\n"
           + screenList() +
           "  --fps             draw the frame time and rate in a corner of the window\n"
           "Mouse press, drag and release are touches; Escape and Backspace are Back;\n"
           "A plays an advertisement view, as the phone app reports one.\n"
           "\n"
           "Recording and replaying a session (any mode):\n"
           "  --record FILE     write the seed, the options, every input and every frame's\n"
           "                    time step to FILE\n"
           "  --replay FILE     play FILE again (in the window, or with --headless or\n"
           "                    --screenshot OUT for the last frame); the player data is\n"
           "                    --data-dir DIR, else a fresh temporary folder\n"
           "\n"
           "  -h, --help        this text\n";
}

}  // namespace desktop

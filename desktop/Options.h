#pragma once
// Command-line options of the zarketa program.
#include "services/social/SimulatedSocialNetwork.h"

#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The sides of a frame, in pixels, that --window takes (and a replay's frame sizes must keep to).
constexpr int kMinFrameSide = 64;
constexpr int kMaxFrameSide = 16384;

struct Options {
    bool help = false;
    bool headless = false;
    // With headless: the bot drives the whole app from launch, not only games.
    bool app = false;
    // Simulated seconds the headless run lasts.
    double seconds = 120;
    bool secondsGiven = false;
    // Complete games a headless run plays before it ends (0: no limit).
    int games = 0;
    // Seeds the game's random generator and the bot; drawn at start when absent.
    std::optional<unsigned> seed;
    // Player data folder; empty: $XDG_DATA_HOME/zarketa, else ~/.local/share/zarketa.
    std::string dataDir;
    // Log lines on stderr: warnings and errors; --quiet none, --verbose all.
    bool quiet = false;
    bool verbose = false;
    // Window mode: the window's size, full screen, no sound.
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    bool mute = false;
    // The picture stretched over the whole frame, as on a phone (default:
    // its proportions kept, with bars where the frame has another shape).
    bool stretch = false;
    // Offscreen mode: the PNG to write after `after` simulated seconds.
    std::string screenshot;
    double after = 5;
    bool afterGiven = false;
    // The profile and score service's root; empty: the reference service,
    // run in-process (no socket) with its data in the data folder.
    std::string serviceUrl;
    // No service at all (not an option: the lab's workers): the profile
    // client's calls fail at once, as to a service that is down.
    bool offline = false;
    // A certificate authority (PEM) that verifies an https:// service in
    // place of the system's: a test fleet's own.
    std::string serviceCa;
    // The screen to open instead of the game's first scene ("" for none).
    std::string screen;
    // The simulated social network's settings ("--social key=value", repeatable).
    services::SimulatedSocialSettings social;
    // Frame time and rate drawn in a corner of the window.
    bool fps = false;
    // The session written to this file as it is played (--record FILE).
    std::string record;
    // A recorded session played again instead of a player or the bot (--replay FILE).
    std::string replay;
    // The arguments as given (a recording keeps the ones that shape the game).
    std::vector<std::string> args;
};

// Fills options from argv; on a bad argument returns false with a message.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
// Checks the paths the options name before anything is made on disk: the data
// folder, when it exists, must be a folder (not a file, /dev/null or below a
// file), and the files --record and --screenshot write must go into a folder
// that exists and must not be folders. False with a message (a usage error)
// otherwise.
bool checkOptionPaths(const Options& options, std::string& error);
// The --help text.
std::string usageText(const std::string& program);

}  // namespace desktop

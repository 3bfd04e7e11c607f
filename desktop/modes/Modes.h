#pragma once
// The ways the zarketa program runs the game, one file each: in a window,
// headless with a bot, offscreen for one screenshot, and a recorded session
// played again in any of those. Each sets up through HostSession (Session.h)
// and returns the process exit status.
#include "desktop/Options.h"

namespace desktop {

struct Replay;

// Opens the window and runs the game until the window is closed or the game
// ends. Without a display it says so in one line (naming the options that
// need none) and returns 1.
int runWindowed(const Options& options, const Replay* replay = nullptr);

// Runs the game offscreen for options.after simulated seconds at 60 frames
// a second, writes the last frame to options.screenshot as a PNG and
// returns the exit status.
int runScreenshot(const Options& options, const Replay* replay = nullptr);

// Plays complete games headless with the game player bot until options.games
// games are over or options.seconds of simulated time have passed; prints a
// line with the balances at the start, one per power-up fired, one per game,
// one per purchase tried in the store between games ("purchase: ITEM" or
// "purchase refused: ITEM") and a summary. From the store the next game is
// started directly, as no loadout lies below it in this mode. With a replay,
// its records play instead of the bot, for as long as the recording lasts.
int runHeadless(const Options& options, const Replay* replay = nullptr);

// The whole app headless with the app explorer bot until options.seconds of
// simulated time have passed or options.games games are over; prints one
// line per screen change, purchase, power-up and game, and a summary.
int runHeadlessApp(const Options& options);

// Reads options.replay whole (a bad file touches no player data), takes the
// seed, the options and the frame size from it, and plays it in the mode the
// other options ask for (the window, --headless or --screenshot).
int runReplay(Options options);

}  // namespace desktop

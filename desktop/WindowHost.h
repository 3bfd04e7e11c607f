#pragma once
// The game with pictures: in an SDL window (mouse as touch, real sound), or
// offscreen for one screenshot after some simulated seconds.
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

}  // namespace desktop

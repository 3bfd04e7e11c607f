#pragma once
// What the desktop host sets up around the game before launch and tears down
// after: resource search paths, the player data folder, the singletons.
#include "desktop/Options.h"

#include <string>
#include <vector>

namespace desktop {

// <repo>/Resources when it exists (real assets win), then the generated
// assets folder of the build.
std::vector<std::string> resourceSearchPaths();

// Search paths and the player data folder (created when missing). False
// with a message when the folder cannot be made.
bool prepareHost(const Options& options, std::string& error);

// Reads the sprite sheet the game's screens expect in the sprite-frame cache
// (the splash screen's preload, until the splash screen exists).
bool preloadSpriteSheet(std::string& error);

// Ends the director and drops every engine and service singleton.
void shutdownHost();

}  // namespace desktop

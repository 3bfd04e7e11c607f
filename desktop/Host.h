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

// True when a file can be made in folder; otherwise false with a message
// that names the folder and the reason.
bool canWriteIn(const std::string& folder, std::string& error);

// Search paths and the player data folder (created when missing). False
// with a message when the folder cannot be made.
bool prepareHost(const Options& options, std::string& error);

// The start every mode shares: quiets the log with --quiet, prepares the host
// (on failure prints "zarketa: <why>", shuts down and returns false) and seeds
// the game's generators with --seed, or with a drawn seed, given back in seed.
bool startHost(const Options& options, unsigned& seed);

// Reads the sprite sheet the game's screens expect in the sprite-frame cache
// (the splash screen's preload, until the splash screen exists).
bool preloadSpriteSheet(std::string& error);

// Runs the screen named name (see Screens.h) as the first scene; with no
// name, the game scene, unless the launch has already set a first scene.
// False with a message when the scene cannot be built.
bool openFirstScreen(const std::string& name, std::string& error);

// The online parts of a desktop run: the desktop push plug-in and social
// agent are registered with the plug-in framework, and the profile service
// client is pointed at serviceUrl, or, when it is empty, at the reference
// service started in-process on loopback with its data ("service.db") in the
// player data folder. False with a message when the URL is not an http(s)
// URL or the reference service cannot start.
bool startOnlineServices(const std::string& serviceUrl, std::string& error);
// Checks a service URL: "http://" or "https://", a host, no spaces or
// control characters. False with a message otherwise.
bool checkServiceUrl(const std::string& url, std::string& error);
// The base URL the game talks to ("" before startOnlineServices).
std::string serviceUrl();
// Drops exchanges in flight, stops the in-process service and unloads the plug-ins.
void stopOnlineServices();

// Ends the director and drops every engine and service singleton.
void shutdownHost();

}  // namespace desktop

#pragma once
// What the desktop host sets up around the game before launch and tears down
// after: resource search paths, the player data folder, the singletons.
#include "desktop/Options.h"

#include <string>
#include <vector>

namespace services {
class SimulatedPhone;
}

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

// The start every mode shares: sets up the log (Logging.h), prepares the host
// (on failure prints "zarketa: <why>", shuts down and returns false) and seeds
// the game's generators with --seed, or with a drawn seed, given back in seed.
bool startHost(const Options& options, unsigned& seed);

// After launch: with no name (or "splash") keeps the first scene the launch
// runs, the splash; with another name runs that screen (see Screens.h) in its
// place. False with a message when there is no such screen, it cannot be
// built, or the launch ran no first scene.
bool openFirstScreen(const std::string& name, std::string& error);

// The online parts of a desktop run: the desktop push plug-in and social
// agent are registered with the plug-in framework, and the profile service
// client is pointed at serviceUrl, or, when it is empty, at the reference
// service run in this process with its data ("service.db") in the player
// data folder: the HTTP client hands its requests to the service's own
// handling (InProcessService.h), with no socket and no thread. False with a
// message when the URL is not an http(s) URL. When the reference service
// cannot start (its database damaged, unreadable, in a read-only folder, a
// full disk), or offline is set, the game plays offline: one line says why
// and where the file is, and the client's calls fail at once, as to a
// service that is down.
bool startOnlineServices(const std::string& serviceUrl, std::string& error, bool offline = false);
// Checks a service URL: "http://" or "https://", a host, no spaces or
// control characters. False with a message otherwise.
bool checkServiceUrl(const std::string& url, std::string& error);
// The base URL the game talks to ("" before startOnlineServices).
std::string serviceUrl();
// True while the game's service is the in-process one (or the offline stand-in):
// its replies come at the next frame, never after a wait in real time.
bool serviceInProcess();
// Drops exchanges in flight, stops the in-process service and unloads the plug-ins.
void stopOnlineServices();

// Development set-up only: when this run started the in-process reference
// service and its leaderboard holds fewer than a page of players, adds a
// dozen made-up players with scores, so the leaderboard shows a full page.
// Never touches a service given with --service-url.
void seedReferenceLeaderboard();

// The desktop's phone around the game (notices, visits to other apps,
// advertisement views), made by prepareHost; null before.
services::SimulatedPhone* phone();
// Advances what the host simulates besides the game by dt seconds; every
// host loop calls it once per pass, also while the game is in the background.
void updateHost(float dt);

// Ends the director, drops every engine and service singleton and closes the
// log file. A final line (a stop signal's), when given, is the log file's last
// line, written after the stores have closed.
void shutdownHost(const std::string& finalLine = {});

// SIGTERM and SIGINT ask every mode to stop cleanly at any moment: the handler
// (installed first thing by main, again by startHost) only notes the signal;
// the replay's reading and each mode's loop check stopSignal(), end the
// director, shut the host down (stores closed, the final line written to the
// log) and print that final line.
void installStopSignals();
// The signal that asked for a stop, or 0.
int stopSignal();
// The exit status of a run a stop signal ended: 128 + the signal's number,
// as a shell reports a program the signal ended (130 for SIGINT, 143 for SIGTERM).
int stoppedStatus();
// "SIGTERM", "SIGINT" or the number.
std::string signalName(int signal);

}  // namespace desktop

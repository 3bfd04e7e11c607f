#include "desktop/Host.h"

#include "desktop/Logging.h"
#include "desktop/Screens.h"
#include "engine/scene/Scene.h"

#include "Classes/KovaniProfileManager.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/plugin/PluginManager.h"
#include "desktop/InProcessService.h"
#include "server/service/ServiceCore.h"
#include "server/service/SqliteServiceStore.h"
#include "server/service/ServiceStore.h"
#include "services/agent/SimulatedSocialAgent.h"
#include "services/push/DesktopPushPlugin.h"
#include "services/social/SimulatedSocialNetwork.h"
#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/facebook/ServicePlatform.h"

#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/storage/UserDefault.h"
#include "services/bridge/InProcessBridge.h"
#include "services/bridge/NativeBridge.h"
#include "services/phone/SimulatedPhone.h"

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <cstdlib>
#include <memory>
#include <random>

namespace desktop {

namespace {
// The reference profile and score service, when this run opened one.
std::unique_ptr<zk::server::ServiceCore> s_service;
std::string s_serviceUrl;
bool s_inProcess = false;
// A signal handler may portably write only such a type. Zero can stand for "no stop asked" because
// no signal has that number.
volatile std::sig_atomic_t s_stopSignal = 0;

// Does nothing but store the number: logging, locking or allocating here could deadlock with the
// very code the signal interrupted. A second signal overwrites the first.
void noteStopSignal(int signal) { s_stopSignal = signal; }

std::unique_ptr<services::SimulatedPhone> s_phone;
}  // namespace

void installStopSignals() {
    // Zeroed, so sa_flags has no SA_RESTART: a blocking call the signal interrupts can fail with
    // EINTR instead of resuming. The handler also stays installed after the first signal, so a
    // second one is noted too and does not kill the process.
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

int stopSignal() { return static_cast<int>(s_stopSignal); }

int stoppedStatus() { return 128 + stopSignal(); }

std::string signalName(int signal) {
    if (signal == SIGTERM) return "SIGTERM";
    if (signal == SIGINT) return "SIGINT";
    return "signal " + std::to_string(signal);
}

std::vector<std::string> resourceSearchPaths() {
    std::vector<std::string> paths;
    const std::string resources = std::string(ZK_SOURCE_DIR) + "/Resources";
    // Only this folder is tested. The generated assets folder is listed even when it does not
    // exist, so the result is never empty.
    if (engine::FileUtils::isDirectoryExist(resources)) paths.push_back(resources);
    paths.push_back(std::string(ZK_BINARY_DIR) + "/assets");
    return paths;
}

// Makes a real file and removes it again instead of reading permission bits, which would miss a
// read-only mount. An empty folder name probes the current directory.
bool canWriteIn(const std::string& folder, std::string& error) {
    std::string probe = folder;
    if (!probe.empty() && probe.back() != '/') probe += '/';
    probe += ".zarketa-write-check-XXXXXX";
    // mkstemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // buffer. Afterwards the buffer holds the real name, which unlink needs.
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        // Saved before the string work below, which may change errno.
        const int why = errno;
        // Trailing slashes are trimmed for the message only, and a lone "/" is kept: "/data//" is
        // shown as "/data".
        std::string shown = folder;
        while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        error = "the data folder \"" + shown + "\" cannot be written (making a file there failed: " + std::strerror(why) +
                "); pass --data-dir DIR with a folder you can write to keep your progress";
        return false;
    }
    close(fd);
    unlink(name.data());
    return true;
}

bool prepareHost(const Options& options, std::string& error) {
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths(resourceSearchPaths());
    if (!options.dataDir.empty()) {
        // Creates the folder (owner-only) when it is missing.
        files->setWritablePath(options.dataDir);
        if (!engine::FileUtils::isDirectoryExist(options.dataDir)) {
            error = "cannot create the data folder \"" + options.dataDir + "\"; pass --data-dir DIR with a folder you can write";
            return false;
        }
    }
    const std::string writable = files->getWritablePath();
    if (writable.empty() || !engine::FileUtils::isDirectoryExist(writable)) {
        error = "no usable data folder (tried \"" + writable + "\"); pass --data-dir DIR";
        return false;
    }
    // Said at once and plainly, rather than as the first store that fails. The
    // game still plays: the stores read what the folder holds and keep this
    // run's changes in memory, and the online parts stay offline.
    std::string unwritable;
    if (!canWriteIn(writable, unwritable))
        std::fprintf(stderr, "zarketa: %s; playing on, but nothing this run changes is kept\n", unwritable.c_str());
    // Files an earlier version left readable by others (with their journals,
    // copies moved aside and kept copies): the stored id signs the player in.
    if (int changed = engine::FileUtils::makeFilesOwnerOnly(
            writable, {"settings.db", "balances.db", "service.db", "kovani.txt", "push_ids.json"}))
        engine::logWarning("desktop: made %d file(s) in the data folder \"%s\" owner-only", changed, writable.c_str());
    // The desktop's social network is the simulated one; game code cannot tell it
    // from the phone's.
    auto network = std::make_unique<services::SimulatedSocialNetwork>(options.social);
    services::SimulatedSocialNetwork* simulated = network.get();
    services::SocialNetwork::setInstance(std::move(network));
    quorl::facebook::Platform::setInstance(std::make_unique<quorl::facebook::ServicePlatform>());
    // The app's platform part: the in-process bridge, and the phone that
    // draws its notices and takes the game to other apps and back.
    auto bridge = std::make_unique<services::InProcessBridge>();
    services::InProcessBridge* app = bridge.get();
    services::NativeBridge::setInstance(std::move(bridge));
    s_phone = std::make_unique<services::SimulatedPhone>(app, simulated);
    // A test fleet's own authority verifies its certificate; verification stays on.
    if (!options.serviceCa.empty()) engine::HttpClient::getInstance()->setSSLVerification(options.serviceCa);
    return startOnlineServices(options.serviceUrl, error, options.offline);
}

bool startHost(const Options& options, unsigned& seed) {
    startLogging(options);
    installStopSignals();
    std::string error;
    if (!prepareHost(options, error)) {
        std::fprintf(stderr, "zarketa: %s\n", error.c_str());
        shutdownHost();
        return false;
    }
    openLogFile(engine::FileUtils::getInstance()->getWritablePath());
    seed = options.seed ? *options.seed : std::random_device{}();
    // Every stream of the run starts from this seed: the game's, the coin
    // drop's, the particles' and (split off by the modes) the bots'.
    engine::randomSource().seed(seed);
    return true;
}

bool openFirstScreen(const std::string& name, std::string& error) {
    engine::Director* director = engine::Director::getInstance();
    // The launch may have only queued its scene, so a pending change counts as launched as well.
    const bool launched = director->getRunningScene() || director->hasPendingSceneChange();
    if (name.empty()) {
        if (launched) return true;
        error = "the game's launch ran no first scene";
        return false;
    }
    // The name is looked up and the screen built before the director is touched, so on either
    // failure the launch's scene stays as it was.
    const ScreenEntry* entry = findScreen(name);
    if (!entry) {
        error = "there is no screen \"" + name + "\" (--help lists them)";
        return false;
    }
    // The launch's own first scene is the splash: keep it rather than build a second.
    if (launched && name == "splash") return true;
    engine::Scene* scene = buildScreen(*entry);
    if (!scene) {
        error = "the screen \"" + name + "\" could not be built";
        return false;
    }
    if (launched) {
        director->replaceScene(scene);
        // The splash the launch built never shows: its logo sound goes with it.
        engine::AudioEngine::getInstance()->stopAllEffects();
    } else {
        director->runWithScene(scene);
    }
    return true;
}

// Used twice: parseOptions calls it so that a bad URL ends the run before any set-up, and
// startOnlineServices calls it again for whatever string it is handed.
bool checkServiceUrl(const std::string& url, std::string& error) {
    std::string rest;
    if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("https://", 0) == 0) {
        rest = url.substr(8);
    } else {
        error = "--service-url wants an http:// or https:// URL, not \"" + url + "\"";
        return false;
    }
    // Unsigned matters: where plain char is signed, the bytes of a UTF-8 letter would be negative
    // and count as control characters.
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7f) {
            error = "--service-url must not hold spaces or control characters";
            return false;
        }
    }
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') {
        error = "--service-url needs a host, as in http://127.0.0.1:3000/";
        return false;
    }
    return true;
}

bool startOnlineServices(const std::string& url, std::string& error, bool offline) {
    services::DesktopPushPlugin::registerPlugin();
    services::SimulatedSocialAgent::registerPlugin();
    if (!url.empty() && !offline) {
        if (!checkServiceUrl(url, error)) return false;
        KovaniProfileManager::setBaseUrl(url);
        s_serviceUrl = KovaniProfileManager::getBaseUrl();
        return true;
    }
    engine::HttpClient* http = engine::HttpClient::getInstance();
    s_inProcess = true;
    KovaniProfileManager::setBaseUrl(kInProcessServiceUrl);
    s_serviceUrl = KovaniProfileManager::getBaseUrl();
    if (offline) {
        http->setTransport(s_serviceUrl, std::make_shared<OfflineServiceTransport>());
        return true;
    }
    s_service = std::make_unique<zk::server::ServiceCore>();
    const std::string dbPath = engine::FileUtils::getInstance()->getWritablePath() + "service.db";
    // The game asks one thing at a time, from its own thread: one connection
    // to read with is enough (a server keeps a few, each opened at the start).
    auto store = std::make_unique<zk::server::SqliteServiceStore>(1);
    std::string why;
    if (!store->open(dbPath, &why) || !s_service->open(std::move(store))) {
        // The online parts are optional: the game plays offline.
        if (why.empty()) why = s_service->lastError();
        s_service.reset();
        http->setTransport(s_serviceUrl, std::make_shared<OfflineServiceTransport>());
        engine::logWarning("desktop: the in-process profile service cannot start (%s; its data file is %s); playing "
                    "offline without the leaderboard (pass --service-url URL to use another service)",
                    why.c_str(), dbPath.c_str());
        return true;
    }
    http->setTransport(s_serviceUrl, std::make_shared<InProcessServiceTransport>(*s_service, s_serviceUrl));
    engine::logDebug("desktop: profile service running in-process at %s (data in %s)", s_serviceUrl.c_str(),
                     dbPath.c_str());
    return true;
}

std::string serviceUrl() { return s_serviceUrl; }

bool serviceInProcess() { return s_inProcess; }

void stopOnlineServices() {
    // Nothing may be in flight towards the service once it stops.
    engine::HttpClient::destroyInstance();
    if (s_service) s_service->close();
    s_service.reset();
    s_serviceUrl.clear();
    s_inProcess = false;
    engine::plugin::PluginManager::destroyInstance();
    quorl::facebook::Platform::setInstance(nullptr);
    services::SocialNetwork::destroyInstance();
}

void seedReferenceLeaderboard() {
    if (!s_service || !s_service->store()) return;
    // The running service's own store: no second connection to its file.
    zk::server::ServiceStore& store = *s_service->store();
    std::string error;
    const std::string gameId = KovaniProfileManager::getGameID();
    std::vector<zk::server::ServiceStore::Row> rows;
    if (!store.leaderboard(gameId, 0, 8, &rows, &error) || rows.size() >= 8) return;
    static const char* const kNames[] = {"Ace Kilo",  "Nova Ray",   "Tank Obi", "Zed Storm", "Mira Vale", "Juno Park",
                                         "Rex Duma",  "Lola Bright", "Kofi Ash", "Ivy Stone", "Oren Fox",  "Pia Wells"};
    std::int64_t score = 4800;
    for (const char* name : kNames) {
        zk::server::ServiceStore::User user;
        zk::server::ServiceStore::ProfileUpdate update;
        update.fields = {{"userName", name}};
        zk::server::ServiceStore::SocialLink link;
        std::string newId;
        std::int64_t best = 0;
        if (!store.createUser(gameId, "", "", "tolvex", &user, &error) ||
            !store.updateProfile(user.id, update, false, &link, &newId, &error) ||
            !store.submitScore(gameId, user.id, score, &best, &error)) {
            engine::log("desktop: cannot seed the leaderboard: %s", error.c_str());
            return;
        }
        score -= 350;
    }
    engine::log("desktop: seeded the in-process leaderboard with %zu made-up players", std::size(kNames));
}

// Ownership stays here: callers must not delete the phone or keep the pointer past shutdownHost.
services::SimulatedPhone* phone() { return s_phone.get(); }

void updateHost(float dt) {
    if (s_phone) s_phone->update(dt);
}

void shutdownHost(const std::string& finalLine) {
    // The phone first: it leaves the bridge, the network and the director.
    s_phone.reset();
    stopOnlineServices();
    engine::Director::destroyInstance();
    services::NativeBridge::destroyInstance();
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::NotificationCenter::destroyInstance();
    engine::AudioEngine::destroyInstance();
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
    stopLogging(finalLine);
}

}  // namespace desktop

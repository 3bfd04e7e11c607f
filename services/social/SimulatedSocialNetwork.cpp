/*
 * Plays the part of a social network inside the process, with answers drawn from settings. The
 * toolkit's calls are recorded at once; their outcomes go through later() onto the engine
 * scheduler and reach the listener as session states or JSON texts. Session outcomes carry the
 * generation they were asked for in, and close() bumps it, so a login still waiting at that moment
 * reports nothing. Requests and dialogs skip that check and look at the session state when their
 * answer falls due. start() is the exception: it reports before it returns.
 */
#include "services/social/SimulatedSocialNetwork.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace services {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(JsonWriter& w, const std::string& text) {
    // The length is passed explicitly, so a zero byte inside the text is escaped rather than
    // ending the string early.
    w.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

void member(JsonWriter& w, const char* key, const std::string& value) {
    w.Key(key);
    writeString(w, value);
}

// Empty items are dropped and spaces are kept: "11,,12," gives "11" and "12", and an empty text
// gives an empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// A missing parameter reads as empty text, so callers cannot tell it from one that was given
// empty.
std::string paramText(const engine::ValueMap& params, const std::string& key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second.asString();
}

// "/me/likes/123/" -> "me/likes/123".
std::string normalizePath(const std::string& path) {
    // Both scans stop where they meet, so a path made of slashes alone, such as "//", comes out
    // empty.
    std::size_t begin = 0, end = path.size();
    while (begin < end && path[begin] == '/') ++begin;
    while (end > begin && path[end - 1] == '/') --end;
    return path.substr(begin, end - begin);
}

// Builds {"error":{"message":...,"code":...}}. The writer escapes the message, so a request path
// quoted in it cannot break the JSON.
std::string errorJson(int code, const std::string& message) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("error");
    w.StartObject();
    member(w, "message", message);
    w.Key("code");
    w.Int(code);
    w.EndObject();
    w.EndObject();
    return buffer.GetString();
}

// Returns whether the word was recognised; the meaning goes to out, which is left untouched for an
// unknown word. Matching is exact, so "Yes" is not accepted.
bool parseBool(const std::string& value, bool& out) {
    if (value == "yes" || value == "true" || value == "1" || value == "accept" || value == "send") {
        out = true;
        return true;
    }
    if (value == "no" || value == "false" || value == "0" || value == "refuse" || value == "cancel") {
        out = false;
        return true;
    }
    return false;
}

}  // namespace

// ---- settings ---------------------------------------------------------------

bool SimulatedSocialSettings::apply(const std::string& key, const std::string& value, std::string& error) {
    auto boolSetting = [&](bool& slot) {
        // Parsed into a local first, so a bad value leaves the setting as it was.
        bool parsed = false;
        if (!parseBool(value, parsed)) {
            error = "social setting " + key + ": expected yes or no, not \"" + value + "\"";
            return false;
        }
        slot = parsed;
        return true;
    };
    auto textSetting = [&](std::string& slot) {
        slot = value;
        return true;
    };
    if (key == "login") return boolSetting(acceptLogin);
    if (key == "stored-login") return boolSetting(storedLogin);
    if (key == "likes") {
        if (value == "on-visit") {
            // The like starts out absent and browse() turns it on. A plain yes or no below clears
            // likeOnVisit instead, so a later visit changes nothing.
            likesPage = false;
            likeOnVisit = true;
            return true;
        }
        if (!boolSetting(likesPage)) {
            // Replaces the message boolSetting has just written, because this key also takes
            // on-visit.
            error = "social setting likes: expected yes, no or on-visit, not \"" + value + "\"";
            return false;
        }
        likeOnVisit = false;
        return true;
    }
    if (key == "follows") {
        bool yes = false;
        if (value == "missing") {
            follows = Follow::Missing;
        } else if (parseBool(value, yes)) {
            follows = yes ? Follow::Yes : Follow::No;
        } else {
            error = "social setting follows: expected yes, no or missing, not \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (key == "dialogs") return boolSetting(sendDialogs);
    if (key == "recipients") {
        // An empty value clears the list, which leaves "me/friends" with no entries and a request
        // dialog without default receivers.
        recipients = splitList(value);
        return true;
    }
    auto secondsSetting = [&](float& slot) {
        // strtod reports a range error only through errno and never resets it, so an older error
        // must be cleared first.
        errno = 0;
        char* end = nullptr;
        const double seconds = std::strtod(value.c_str(), &end);
        // The empty value needs its own test, because strtod then stops on the terminating zero
        // just as it does after a full parse. "2s" stops on the "s" and is refused, "nan" is
        // caught by isfinite, and 0 and 60 themselves are accepted.
        if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0 || seconds > 60) {
            error = "social setting " + key + ": expected seconds from 0 to 60, not \"" + value + "\"";
            return false;
        }
        slot = static_cast<float>(seconds);
        return true;
    };
    if (key == "delay") return secondsSetting(delay);
    if (key == "away") return secondsSetting(away);
    if (key == "ad-length") return secondsSetting(adLength);
    if (key == "app-id") {
        if (value.empty()) {
            error = "social setting app-id must not be empty";
            return false;
        }
        return textSetting(appId);
    }
    if (key == "player-id") return textSetting(playerId);
    if (key == "first-name") return textSetting(firstName);
    if (key == "last-name") return textSetting(lastName);
    if (key == "name") return textSetting(name);
    if (key == "email") return textSetting(email);
    if (key == "gender") return textSetting(gender);
    if (key == "location") return textSetting(location);
    if (key == "picture") return textSetting(picture);
    // Reached only when no key above matched, as each matching branch returns.
    error = "unknown social setting \"" + key + "\" (known: " + helpText() + ")";
    return false;
}

// Also quoted by apply() in its unknown-key message, so a key added there has to be added here by
// hand.
std::string SimulatedSocialSettings::helpText() {
    return "login=accept|refuse, stored-login=yes|no, likes=yes|no|on-visit (default on-visit), "
           "follows=yes|no|missing (the follow check's answer), away=seconds (a visit to another app), "
           "ad-length=seconds (an advertisement view), dialogs=send|cancel, recipients=id,id,..., "
           "delay=seconds, app-id, player-id, first-name, last-name, name, email, gender, location, picture";
}

// ---- the network ------------------------------------------------------------

namespace {

// Fields a call has no use for keep the defaults of Call, such as code 0 and method 0.
SimulatedSocialNetwork::Call callOf(const char* kind) {
    SimulatedSocialNetwork::Call call;
    call.kind = kind;
    return call;
}

}  // namespace

SimulatedSocialNetwork::SimulatedSocialNetwork(SimulatedSocialSettings settings, engine::Scheduler* scheduler)
    : _settings(std::move(settings)), _scheduler(scheduler) {}

// Waiting actions hold a raw this, so they must be taken off the scheduler before the object goes.
// With no scheduler of its own, the director is asked for only if it still exists, as it may be
// gone first at shutdown.
SimulatedSocialNetwork::~SimulatedSocialNetwork() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    } else if (engine::Director::hasInstance()) {
        engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    }
}

engine::Scheduler* SimulatedSocialNetwork::scheduler() const {
    return _scheduler ? _scheduler : engine::Director::getInstance()->getScheduler();
}

// The one way outcomes are delayed. The action runs once, and the key is numbered ("social.1",
// "social.2") so that outcomes waiting together under the same target have distinct names.
void SimulatedSocialNetwork::later(float delay, std::function<void()> action) {
    ++_pending;
    const std::string key = "social." + std::to_string(++_nextKey);
    scheduler()->schedule(
        [this, action = std::move(action)](float) {
            // Counted down before the action runs, so a listener that reads getPendingCount() no
            // longer sees the outcome being delivered, and one that makes a new call adds to a
            // correct count.
            --_pending;
            action();
        },
        this, 0.0f, 0, delay, false, key);
}

// State and permissions are stored before the listener is told, so a listener that asks
// isSessionOpen() gets the new answer. They are stored even when no listener is set. Some callers
// pass _permissions itself, which vector self-assignment allows.
void SimulatedSocialNetwork::report(int state, const std::vector<std::string>& permissions) {
    _state = state;
    _permissions = permissions;
    if (SocialNetworkListener* listener = getListener()) listener->sessionStateChanged(state, permissions);
}

// A stored login gives the token-loaded state, which does not yet count as open: isSessionOpen()
// stays false until open() has reported. The token flag is taken from the settings again at each
// start.
void SimulatedSocialNetwork::start() {
    _calls.push_back(callOf("start"));
    _tokenStored = _settings.storedLogin;
    _state = _tokenStored ? kSocialCreatedTokenLoaded : kSocialCreated;
    _permissions = _tokenStored ? _settings.storedPermissions : std::vector<std::string>();
    if (SocialNetworkListener* listener = getListener()) listener->sessionCreated(_state, _settings.appId, _permissions);
}

// The audience and login behavior are ignored. What follows depends on the session now, but the
// login's outcome is decided by the token and settings found when the delay ends.
void SimulatedSocialNetwork::open(bool allowLoginUI, const std::vector<std::string>& permissions, int, int) {
    Call call = callOf("open");
    call.allowLoginUI = allowLoginUI;
    call.permissions = permissions;
    _calls.push_back(call);

    // The actions below keep this number. If it is 0 and close() makes the current one 1 before
    // they run, they see the mismatch and stay silent.
    const std::uint64_t generation = _generation;
    if (isSessionOpen()) {
        // Already logged in: the session says so again.
        later(_settings.delay, [this, generation] {
            if (generation == _generation) report(_state, _permissions);
        });
        return;
    }
    // OPENING is queued without a delay, ahead of the outcome, and keeps the current permissions
    // so that a restored login still has them below.
    later(0.0f, [this, generation] {
        if (generation == _generation) report(kSocialOpening, _permissions);
    });
    later(_settings.delay, [this, generation, allowLoginUI, permissions] {
        if (generation != _generation) return;
        if (_tokenStored) {
            // A restored login opens without asking; it keeps what was granted.
            std::vector<std::string> granted = _permissions.empty() ? _settings.storedPermissions : _permissions;
            for (const std::string& p : permissions) {
                // Adds only what is missing: "email" and "user_likes" granted, with "email" and
                // "user_friends" asked for, gives those three names without a duplicate.
                if (std::find(granted.begin(), granted.end(), p) == granted.end()) granted.push_back(p);
            }
            report(kSocialOpened, granted);
        } else if (allowLoginUI && _settings.acceptLogin) {
            // Remembered until close() or the next start(). A second open already waiting then
            // takes the stored branch and adds its permissions to these.
            _tokenStored = true;
            report(kSocialOpened, permissions);
        } else {
            // Reached when the player refuses, or when there is no token and the caller allowed no
            // login UI. The permissions are cleared along with it.
            report(kSocialClosedLoginFailed, std::vector<std::string>());
        }
    });
}

void SimulatedSocialNetwork::close() {
    _calls.push_back(callOf("close"));
    // Bumped before the copy below is taken, or the CLOSED report would drop itself. Of two closes
    // made before any report runs, only the second reports.
    ++_generation;
    // Without the token, the next login has to go through the login UI.
    _tokenStored = false;
    const std::uint64_t generation = _generation;
    later(0.0f, [this, generation] {
        if (generation == _generation) report(kSocialClosed, std::vector<std::string>());
    });
}

void SimulatedSocialNetwork::requestReadPermissions(const std::vector<std::string>& permissions) {
    Call call = callOf("requestReadPermissions");
    call.permissions = permissions;
    _calls.push_back(call);
    const std::uint64_t generation = _generation;
    later(_settings.delay, [this, generation, permissions] {
        // A session that is closed, or not open yet, when the delay ends gets no report for this
        // call.
        if (generation != _generation || !isSessionOpen()) return;
        if (!_settings.acceptLogin) {
            // A refusal repeats the unchanged state and permissions, so the caller still hears
            // back and finds the new names absent.
            report(_state, _permissions);
            return;
        }
        std::vector<std::string> granted = _permissions;
        for (const std::string& p : permissions) {
            if (std::find(granted.begin(), granted.end(), p) == granted.end()) granted.push_back(p);
        }
        report(kSocialOpenedTokenUpdated, granted);
    });
}

void SimulatedSocialNetwork::requestPublishPermissions(const std::vector<std::string>& permissions) {
    // Same outcome as for read permissions; the call is recorded by its own name.
    requestReadPermissions(permissions);
    // Relies on requestReadPermissions() having appended its record before returning, so the last
    // entry is this call.
    _calls.back().kind = "requestPublishPermissions";
}

// Writes the fields in the order asked for, such as "id,name" giving id and then name. Names not
// known here are skipped without an error, and so is an empty location.
std::string SimulatedSocialNetwork::meJson(const engine::ValueMap& params) const {
    std::vector<std::string> fields = splitList(paramText(params, "fields"));
    // No usable "fields" parameter means the full set.
    if (fields.empty()) fields = {"id", "name", "first_name", "last_name", "email", "gender", "location", "picture"};
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    for (const std::string& field : fields) {
        if (field == "id") {
            member(w, "id", _settings.playerId);
        } else if (field == "name") {
            member(w, "name", _settings.name);
        } else if (field == "first_name") {
            member(w, "first_name", _settings.firstName);
        } else if (field == "last_name") {
            member(w, "last_name", _settings.lastName);
        } else if (field == "email") {
            member(w, "email", _settings.email);
        } else if (field == "gender") {
            member(w, "gender", _settings.gender);
        } else if (field == "location" && !_settings.location.empty()) {
            w.Key("location");
            w.StartObject();
            member(w, "id", "108000000000001");
            member(w, "name", _settings.location);
            w.EndObject();
        } else if (field == "picture") {
            w.Key("picture");
            w.StartObject();
            w.Key("data");
            w.StartObject();
            w.Key("is_silhouette");
            w.Bool(false);
            member(w, "url", _settings.picture);
            w.EndObject();
            w.EndObject();
        }
    }
    w.EndObject();
    return buffer.GetString();
}

// The address is recorded but not compared with anything, so under likes=on-visit a visit to any
// page counts as the like.
void SimulatedSocialNetwork::browse(const std::string& url) {
    _browsed.push_back(url);
    if (_settings.likeOnVisit) _settings.likesPage = true;
}

// Branches are tried in order on the path without its outer slashes. Posting a score is the one
// that changes state; the others only read the settings and that score.
std::pair<int, std::string> SimulatedSocialNetwork::answerRequest(const std::string& graphPath,
                                                                  const engine::ValueMap& params, int method) {
    if (!isSessionOpen()) return {kSocialNotLoggedIn, errorJson(kSocialNotLoggedIn, "An active access token is required")};
    const std::string path = normalizePath(graphPath);
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);

    // Comes before the path checks, so a DELETE succeeds for any path and changes nothing stored.
    if (method == 2) return {kSocialOk, "{\"success\":true}"};
    if (path == "me" && method == 0) return {kSocialOk, meJson(params)};

    static const std::string kLikes = "me/likes/";
    if (path.compare(0, kLikes.size(), kLikes) == 0 && path.size() > kLikes.size() && method == 0) {
        // "/me/likes/123/" is normalized to "me/likes/123", which leaves the page id "123".
        const std::string pageId = path.substr(kLikes.size());
        w.StartObject();
        w.Key("data");
        w.StartArray();
        // No like is a successful answer with an empty data array, not an error.
        if (_settings.likesPage) {
            w.StartObject();
            member(w, "id", pageId);
            member(w, "name", "Zarketa Assault");
            member(w, "created_time", "2015-06-01T12:00:00+0000");
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        return {kSocialOk, buffer.GetString()};
    }
    if (path == "me/scores" && method == 1) {
        // The newest score replaces the old one even if it is lower. A missing or non-numeric text
        // becomes 0.
        _postedScore = std::strtol(paramText(params, "score").c_str(), nullptr, 10);
        return {kSocialOk, "{\"success\":true}"};
    }
    // The application's own path answers as well: app id 42 makes it "42/scores". The list always
    // holds just the player's entry.
    if ((path == "me/scores" || path == "me/score" || path == normalizePath(_settings.appId + "/scores")) && method == 0) {
        w.StartObject();
        w.Key("data");
        w.StartArray();
        w.StartObject();
        w.Key("score");
        w.Int64(_postedScore);
        w.Key("user");
        w.StartObject();
        member(w, "id", _settings.playerId);
        member(w, "name", _settings.name);
        w.EndObject();
        w.EndObject();
        w.EndArray();
        w.EndObject();
        return {kSocialOk, buffer.GetString()};
    }
    if (path == "me/friends" && method == 0) {
        w.StartObject();
        w.Key("data");
        w.StartArray();
        int n = 1;
        // Friends are numbered by their place in recipients, so the second id becomes "Friend 2".
        for (const std::string& id : _settings.recipients) {
            w.StartObject();
            member(w, "id", id);
            member(w, "name", "Friend " + std::to_string(n));
            member(w, "first_name", "Friend");
            member(w, "last_name", std::to_string(n));
            w.Key("installed");
            w.Bool(true);
            w.EndObject();
            ++n;
        }
        w.EndArray();
        w.EndObject();
        return {kSocialOk, buffer.GetString()};
    }
    if (path == "me/apprequests" && method == 0) return {kSocialOk, "{\"data\":[]}"};
    return {kSocialUnknownPath, errorJson(kSocialUnknownPath, "Unsupported request: " + path)};
}

void SimulatedSocialNetwork::request(long code, const std::string& graphPath, const engine::ValueMap& params,
                                     int method) {
    Call call = callOf("request");
    call.code = code;
    call.name = graphPath;
    call.params = params;
    call.method = method;
    _calls.push_back(call);
    // The answer is worked out when the delay ends, so a score posted or a session closed
    // meanwhile counts. There is no generation check: a request made before close() still
    // completes, with kSocialNotLoggedIn once the session has closed.
    later(_settings.delay, [this, code, graphPath, params, method] {
        auto [error, json] = answerRequest(graphPath, params, method);
        if (SocialNetworkListener* listener = getListener()) listener->requestCompleted(code, error, json);
    });
}

// Completes with the caller's code in each case; on an error the JSON text stays empty. The
// session and sendDialogs are looked at when the delay ends.
void SimulatedSocialNetwork::showDialog(long code, const std::string& dialog, const engine::ValueMap& params) {
    Call call = callOf("dialog");
    call.code = code;
    call.name = dialog;
    call.params = params;
    _calls.push_back(call);
    later(_settings.delay, [this, code, dialog, params] {
        int error = kSocialOk;
        std::string json;
        if (!isSessionOpen()) {
            error = kSocialNotLoggedIn;
        } else if (!_settings.sendDialogs) {
            error = kSocialCancelled;  // the user closed the dialog: nothing to report
        } else if (dialog == "apprequests") {
            std::vector<std::string> to = splitList(paramText(params, "to"));
            // Receivers named in "to" win; the configured friends stand in only when it names
            // nobody.
            if (to.empty()) to = _settings.recipients;
            rapidjson::StringBuffer buffer;
            JsonWriter w(buffer);
            w.StartObject();
            // The counter starts at 1 and is shared with feed posts: a first request gets
            // 1500000000000001, and a feed post after it ends in "_2".
            member(w, "request", std::to_string(1500000000000000ULL + _nextObjectId++));
            // Receivers become separate members, "to[0]", "to[1]" and so on, not an array.
            for (std::size_t i = 0; i < to.size(); ++i) member(w, ("to[" + std::to_string(i) + "]").c_str(), to[i]);
            w.EndObject();
            json = buffer.GetString();
        } else if (dialog == "feed") {
            rapidjson::StringBuffer buffer;
            JsonWriter w(buffer);
            w.StartObject();
            member(w, "post_id", _settings.playerId + "_" + std::to_string(_nextObjectId++));
            w.EndObject();
            json = buffer.GetString();
        } else {
            error = kSocialUnknownPath;
        }
        if (SocialNetworkListener* listener = getListener()) listener->dialogCompleted(code, error, json);
    });
}

}  // namespace services

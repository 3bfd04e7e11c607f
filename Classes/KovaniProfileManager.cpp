/*
 * Talks to the profile and score service: it builds form bodies from the stored UserProfile, posts
 * them, and writes what the replies bring back into that profile. Building the client signs in at
 * once, so test mode, game id or base URL should be set before the first getInstance. Each request
 * is tagged with its URL, and the completion compares that tag with the current URLs to choose a
 * handler. Handlers may start the next request, as when a new profile leads to a login. The URLs
 * live in process-wide state, while the requests in flight belong to the client.
 */
#include "Classes/KovaniProfileManager.h"

#include "Classes/UserProfile.h"
#include "Classes/quorl/facebook/GraphObject.h"
#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/utils/LogPrivacy.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/FormEncoding.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/plugin/PluginManager.h"
#include "engine/platform/plugin/ProtocolSocialAgent.h"
#include "engine/storage/UserDefault.h"
#include "zk/BuildSettings.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The process-wide state: it outlives the client object.
struct ServiceState {
    std::string baseUrl = zk::settings::profileBaseUrl;
    std::string gameId = zk::settings::profileGameId;
    std::string userUrl, profileUrl, loginUrl, scoreUrl;
    bool started = false;
};

// The service's URLs, from its base URL and the game id.
void buildUrls(ServiceState& s) {
    // The base must already end in "/". With base "b/" and game "g" this gives "b/apps/g/user".
    // Only the user and score URLs hold the game id; for the other two it travels in the body.
    s.userUrl = s.baseUrl + "apps/" + s.gameId + "/user";
    s.profileUrl = s.baseUrl + "apps/user";
    s.loginUrl = s.baseUrl + "apps/user/login";
    s.scoreUrl = s.baseUrl + "apps/score/" + s.gameId;
}

ServiceState& state() {
    // Built on first use with the URLs already in place, so the getters give full URLs even when
    // no setter has run.
    static ServiceState s = [] {
        ServiceState fresh;
        buildUrls(fresh);
        return fresh;
    }();
    return s;
}

// Only the value is encoded. The key goes in as written, with its own "=" and, from the second
// field on, its leading "&".
void field(std::string& body, const char* key, const std::string& value) {
    body += key;
    body += engine::formEncode(value);
}

// The fields a profile update starts with, from the game id to the location.
void profileFields(std::string& body, const std::string& gameId, const UserProfile& p) {
    field(body, "gameId=", gameId);
    field(body, "&firstName=", p.getFirstName());
    field(body, "&lastName=", p.getLastName());
    field(body, "&email=", p.getEmail());
    field(body, "&picture=", p.getPicture());
    field(body, "&userName=", p.getUserName());
    field(body, "&gender=", p.getGender());
    field(body, "&location=", p.getLocation());
}

// The deepest nesting of arrays and objects in the value, without recursion.
int depthOf(const rapidjson::Value& root) {
    // A plain value counts 0, "[]" counts 1 and {"a":[1]} counts 2. The explicit list of pending
    // values takes the place of the call stack, so a deep reply cannot exhaust it.
    int deepest = 0;
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        // This has to be a copy: the pop on the next line destroys the element, and the pushes
        // below may move the rest.
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->IsObject() && !value->IsArray()) continue;
        if (depth > deepest) deepest = depth;
        // One level past the limit is enough to refuse the text, so the walk ends here and the
        // result may be less than the true depth.
        if (depth > KovaniProfileManager::kMaxReplyDepth) return depth;
        if (value->IsObject()) {
            for (auto& m : value->GetObject()) pending.emplace_back(&m.value, depth + 1);
        } else {
            for (auto& e : value->GetArray()) pending.emplace_back(&e, depth + 1);
        }
    }
    return deepest;
}

// Parses any JSON value; false when the text does not parse (or is nested
// too deep for the code that reads it later).
bool parseValue(const std::string& body, rapidjson::Document& doc) {
    // The iterative flag keeps the parser itself from recursing on nested input. The depth check
    // has to come after it, since it walks the finished document.
    doc.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    if (doc.HasParseError()) return false;
    return depthOf(doc) <= KovaniProfileManager::kMaxReplyDepth;
}

// Parses a reply; false when it is not a JSON object.
bool parseReply(const std::string& body, rapidjson::Document& doc) { return parseValue(body, doc) && doc.IsObject(); }

// A member read as text: missing or not a string reads as "".
std::string textMember(const rapidjson::Value& object, const char* name) {
    // FindMember needs an object, which readReply makes sure of through parseReply before it reads
    // members.
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return "";
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

bool isSuccess(const rapidjson::Document& doc) { return textMember(doc, "status") == "success"; }

std::string textOf(const engine::ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second.asString();
}

// A reply member that is to be stored: "" (as if the reply had none) when it
// fails the check, with a line naming the member and its length only.
std::string checkedMember(const std::string& value, const char* what, bool (*usable)(const std::string&)) {
    // An empty value passes through without a warning, since a missing member is no bad member.
    // Callers therefore see "" both for absent and for refused.
    if (value.empty() || usable(value)) return value;
    engine::logWarning("kovani profile manager: the reply's %s (%zu bytes) is not usable; it is ignored", what,
                value.size());
    return "";
}

void dispatch(const char* event, void* data = nullptr) {
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(event, data);
}

}  // namespace

// ---- process-wide settings ------------------------------------------------

bool KovaniProfileManager::isUsableId(const std::string& id) {
    // The empty id is refused here, unlike the empty name in isUsableName. "u-12.3" passes; "a b"
    // fails on its space, and any byte outside ASCII fails too.
    if (id.empty() || id.size() > kMaxIdLength) return false;
    for (unsigned char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.' || c == ':';
        if (!ok) return false;
    }
    return true;
}

bool KovaniProfileManager::isUsableName(const std::string& name) {
    if (name.size() > kMaxNameLength) return false;
    // Each round decodes one character and steps over all its bytes. An empty name never enters
    // the loop and is usable.
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return false;
        // The lead byte tells how many bytes follow: 0 to 3, or 99 for a byte that cannot start a
        // character. The 99 must be caught before it is used as an index or a shift, and the
        // second test on the next line refuses a character cut off by the end of the text.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        if (extra == 99 || i + extra >= name.size()) return false;
        // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask
        // 0x1f, leaving 3; the loop then makes (3 << 6) | 0x29 = 0xe9, which is "é".
        uint32_t code = extra == 0 ? c : c & (0x3f >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates, values past Unicode and C1 controls.
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The table holds the smallest code that needs each length. C0 80 decodes to 0, which is
        // below 0x80, so this longer spelling of a NUL is refused although its bytes are well
        // formed.
        if (code < least[extra] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff ||
            (code >= 0x80 && code < 0xa0))
            return false;
        i += extra + 1;
    }
    return true;
}

bool KovaniProfileManager::isKovaniInitialized() { return state().started; }
void KovaniProfileManager::setKovaniInitialized(bool started) { state().started = started; }

void KovaniProfileManager::setGameID(const std::string& gameId) {
    state().gameId = gameId;
    updateUrls();
}

void KovaniProfileManager::setTestMode(bool testMode) {
    if (!testMode) return;
    // Base URL and game id change together before the URLs are rebuilt. There is no way back
    // through this method, as false returns early.
    state().baseUrl = zk::settings::profileTestBaseUrl;
    state().gameId = zk::settings::profileTestGameId;
    updateUrls();
}

void KovaniProfileManager::setBaseUrl(const std::string& baseUrl) {
    state().baseUrl = baseUrl;
    // The empty test must come first, because back() may not be called on an empty string. The "/"
    // matters since buildUrls appends "apps/" directly.
    if (state().baseUrl.empty() || state().baseUrl.back() != '/') state().baseUrl += '/';
    updateUrls();
}

void KovaniProfileManager::updateUrls() { buildUrls(state()); }

const std::string& KovaniProfileManager::getBaseUrl() { return state().baseUrl; }
const std::string& KovaniProfileManager::getGameID() { return state().gameId; }
const std::string& KovaniProfileManager::getUserUrl() { return state().userUrl; }
const std::string& KovaniProfileManager::getProfileUrl() { return state().profileUrl; }
const std::string& KovaniProfileManager::getLoginUrl() { return state().loginUrl; }
const std::string& KovaniProfileManager::getScoreUrl() { return state().scoreUrl; }

// ---- the client -------------------------------------------------------------

KovaniProfileManager::KovaniProfileManager() = default;

// The profile is reached after the log line, as the first start's log shows.
void KovaniProfileManager::onSingletonCreated() {
    engine::log("creating kovani profile manager instance");
    // Set before signIn, which reads the profile through this pointer without checking it, as the
    // body builders do.
    _userProfile = UserProfile::getInstance();
    signIn();
}

KovaniProfileManager::~KovaniProfileManager() {
    // Replies still on their way would reach a client that is gone.
    if (engine::HttpClient::hasInstance())
        for (engine::HttpRequest* request : _inFlight) engine::HttpClient::getInstance()->cancel(request);
    _inFlight.clear();
}

void KovaniProfileManager::signIn() {
    // A saved id means that the service already knows this player. Without one, the anonymous
    // profile's reply supplies it and handleAnonProfileResponse goes on to the login.
    if (!_userProfile->getID().empty()) {
        engine::log("kovani profile manager: attempting user login");
        userLogin(false);
    } else {
        engine::log("kovani profile manager: attempting anonymous profile creation");
        createAnonymousProfile();
    }
}

void KovaniProfileManager::send(engine::HttpRequest* request, bool withUserAgent) {
    if (withUserAgent) request->setHeaders({"user-agent:" + _userProfile->getUserAgent()});
    // The tag is the URL without its query, which is what replies are routed by.
    const std::string& url = request->getUrl();
    // Without a "?" find gives npos and substr keeps the whole URL. A leaderboard request ending
    // in "?offset=0&limit=10" is tagged with the bare score URL, which is what the completion
    // compares.
    request->setTag(url.substr(0, url.find('?')));
    // The callback captures nothing and looks the client up when the reply arrives. The
    // hasInstance test is needed because getInstance alone would build a new client and sign in
    // again.
    request->setResponseCallback([](engine::HttpClient* client, engine::HttpResponse* response) {
        if (hasInstance()) getInstance()->onHttpRequestCompleted(client, response);
    });
    // Listed before it is sent, so the completion finds it there to remove. The contains test
    // keeps a request from being listed twice.
    if (!_inFlight.contains(request)) _inFlight.pushBack(request);
    engine::HttpClient::getInstance()->send(request);
}

void KovaniProfileManager::post(const std::string& url, const std::string& body, bool withUserAgent) {
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(url);
    request->setRequestType(engine::HttpRequest::Type::POST);
    request->setRequestData(body);
    send(request, withUserAgent);
}

std::string KovaniProfileManager::anonymousProfileBody() const {
    // No user id is sent, since this request is the one that asks for it.
    std::string body;
    field(body, "gameId=", getGameID());
    field(body, "&pushId=", _userProfile->getPushId());
    field(body, "&pushRegId=", _userProfile->getPushRegId());
    field(body, "&publisherId=", "tolvex");
    return body;
}

std::string KovaniProfileManager::loginBody() const {
    std::string body;
    // The id is read from the profile at the time of the call, so a handler that receives a new id
    // must store it before it calls userLogin.
    field(body, "userId=", _userProfile->getID());
    field(body, "&gameId=", getGameID());
    field(body, "&pushId=", _userProfile->getPushId());
    field(body, "&pushRegId=", _userProfile->getPushRegId());
    return body;
}

std::string KovaniProfileManager::profileUpdateBody() const {
    const UserProfile& p = *_userProfile;
    std::string body;
    profileFields(body, getGameID(), p);
    field(body, "&phoneNo=", p.getPhoneNo());
    field(body, "&fb_id=", p.getFacebookID());
    field(body, "&pushId=", p.getPushId());
    field(body, "&pushRegId=", p.getPushRegId());
    return body;
}

// Digits and a minus sign need no form encoding, so this body does not go through field().
std::string KovaniProfileManager::scoreBody(int score) { return "score=" + std::to_string(score); }

void KovaniProfileManager::createAnonymousProfile() { post(getUserUrl(), anonymousProfileBody(), true); }

void KovaniProfileManager::userLogin(bool uploadAfterLogin) {
    post(getLoginUrl(), loginBody(), true);
    // There is one flag for the client, not one per login, so the latest call decides whether the
    // next successful login uploads the score.
    _uploadAfterLogin = uploadAfterLogin;
}

void KovaniProfileManager::updateKovaniProfile() { post(getProfileUrl(), profileUpdateBody(), true); }

void KovaniProfileManager::updateScore(int score) {
    // The score goes to the same URL as the leaderboard request; being a POST is what sets its
    // reply apart.
    post(getScoreUrl(), scoreBody(score), false);

    auto* plugins = engine::plugin::PluginManager::getInstance();
    auto* agent =
        plugins->loadPluginAs<engine::plugin::ProtocolSocialAgent>(engine::plugin::kSocialAgentPluginName);
    // The agent may be null, so it is tested before use. Without a logged-in agent the score goes
    // to the profile service only.
    if (agent && agent->isLoggedIn()) {
        // The social network keeps its own copy of the score; its answer does not matter here.
        agent->graphCall("/me/scores", engine::plugin::ProtocolSocialAgent::HttpMethod::POST,
                         {{"score", std::to_string(score)}}, nullptr);
    }
}

void KovaniProfileManager::fetchLeaderboard(int offset, int limit) {
    // 64 bytes are ample: the fixed text takes 15 characters, two 32-bit numbers at most 11 each,
    // and the final NUL makes 38.
    char query[64];
    std::snprintf(query, sizeof query, "?offset=%d&limit=%d", offset, limit);
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(getScoreUrl() + query);
    request->setRequestType(engine::HttpRequest::Type::GET);
    send(request, false);
}

void KovaniProfileManager::uploadGooglePlayProfile(const engine::ValueMap& dictionary) {
    // The player id is not stored in the profile; it is only sent, as gp_id in the second request
    // below.
    const std::string playerId = textOf(dictionary, "userID");
    UserProfile& p = *_userProfile;
    // The keys are matched exactly, including the capitals of "Gender" and "Location". A key
    // missing from the dictionary overwrites the stored field with "".
    p.setFirstName(textOf(dictionary, "firstname"));
    p.setLastName(textOf(dictionary, "lastname"));
    p.setUserName(textOf(dictionary, "name"));
    p.setEmail(textOf(dictionary, "email"));
    p.setGender(textOf(dictionary, "Gender"));
    p.setLocation(textOf(dictionary, "Location"));
    p.setPicture(textOf(dictionary, "image"));
    p.saveData();
    // This sends the usual update; the post at the end sends a second one to the same URL with the
    // Google Play fields. Both replies arrive at handleProfileUpdate, and each can lead to a
    // login.
    updateKovaniProfile();

    std::string body;
    profileFields(body, getGameID(), p);
    field(body, "&gp_id=", playerId);
    field(body, "&gp_token=", "playgames_token");
    engine::log("Google Play: %s", quorl::utils::LogPrivacy::describeForm(body).c_str());
    engine::log("Making profile update request");
    post(getProfileUrl(), body, false);
}

// ---- the social network -------------------------------------------------

void KovaniProfileManager::doAfterFBLogin() {
    engine::log("Doing after FB login");
    quorl::facebook::Session* session = quorl::facebook::Session::getActiveSession();
    if (!session || !session->isOpened()) return;
    engine::log("Making request");
    engine::ValueMap params;
    // These are the members that fetchDetailsFBCallback reads, so a new detail has to be added in
    // both places.
    params["fields"] = engine::Value("id,name,email,gender,last_name,first_name,picture,location");
    quorl::facebook::Request* request = quorl::facebook::Request::create(
        "/me", params, quorl::facebook::Request::GET, [](int error, quorl::facebook::GraphObject* user) {
            engine::log("Fetching request: err code: %d", error);
            // The answer can come after the client was destroyed; hasInstance keeps it from
            // building a new one. Answers with an error code end here, after the log line.
            if (error == 0 && hasInstance()) getInstance()->fetchDetailsFBCallback(error, user);
        });
    request->execute();
}

void KovaniProfileManager::fetchDetailsFBCallback(int error, quorl::facebook::GraphObject* user) {
    if (!user) return;
    engine::log("After login callback: %s", quorl::utils::LogPrivacy::describe(user->getValue()).c_str());
    UserProfile& p = *_userProfile;
    // A name or id that fails its check is stored as "", replacing the earlier value.
    p.setFirstName(checkedMember(user->getString("first_name"), "first name", isUsableName));
    p.setLastName(checkedMember(user->getString("last_name"), "last name", isUsableName));
    p.setUserName(checkedMember(user->getString("name"), "name", isUsableName));
    p.setEmail(user->getString("email"));
    p.setGender(user->getString("gender"));
    p.setFacebookID(checkedMember(user->getString("id"), "social id", isUsableId));
    // Only a location that came as an object is copied; otherwise the stored one stays. The slash
    // in the name reaches into that nested object.
    if (user->get("location").getType() == engine::Value::Type::MAP) {
        p.setLocation(user->getString("location/name"));
    }
    p.setPicture(user->getString("picture/data/url"));

    engine::log("After login callback: before data save");
    // Saved before the event goes out, so listeners find the new details already stored. The
    // upload comes last and reads the same profile.
    p.saveData();
    dispatch(kProfileUpdatedEvent);
    engine::log("After login callback: after data save");
    updateKovaniProfile();
}

// ---- replies ----------------------------------------------------------------

void KovaniProfileManager::onHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response) {
    engine::HttpRequest* request = response ? response->getHttpRequest() : nullptr;
    if (!request) return;
    // Whatever the outcome, the client gives up its reference (the response
    // keeps the request alive until it is done with).
    _inFlight.eraseObject(request);
    // A failed exchange ends here, but only after the request has left the list above.
    if (!response->isSucceed()) return;

    const std::string& tag = request->getTag();
    const std::string body = response->getResponseDataString();
    // Needed because uploads and leaderboard pages share the score URL: a POST there is an upload,
    // anything else a page.
    const bool isPost = request->getRequestType() == engine::HttpRequest::Type::POST;
    if (tag == getUserUrl()) {
        handleAnonProfileResponse(body);
    } else if (tag == getProfileUrl()) {
        handleProfileUpdate(body);
    } else if (tag == getLoginUrl()) {
        handleUserLogin(body);
    } else if (tag == getScoreUrl() && isPost) {
        handleUpdateScore(body);
    } else if (tag == getScoreUrl() && !isPost) {
        handleFetchLeaderboard(body);
    }
}

bool KovaniProfileManager::readReply(const std::string& body, ReplyFields* fields) {
    *fields = ReplyFields{};
    rapidjson::Document doc;
    if (!parseReply(body, doc)) return false;
    fields->success = isSuccess(doc);
    fields->userId = textMember(doc, "userId");
    fields->userName = textMember(doc, "userName");
    fields->newUserId = textMember(doc, "newUserId");
    // Kept apart from the text because {"newUserId": 5} and {"newUserId": ""} both read as "", yet
    // differ from a reply without the member. handleProfileUpdate depends on that difference.
    fields->hasNewUserId = doc.HasMember("newUserId");
    return true;
}

void KovaniProfileManager::handleAnonProfileResponse(const std::string& body) {
    ReplyFields reply;
    if (!readReply(body, &reply) || !reply.success) return;
    const std::string userId = checkedMember(reply.userId, "user id", isUsableId);
    const std::string userName = checkedMember(reply.userName, "user name", isUsableName);
    // Each member is written only when present and usable, so a poor reply cannot blank what is
    // stored. Once the id is saved, the next start logs in instead of creating another profile.
    if (!userId.empty()) _userProfile->setID(userId);
    if (!userName.empty()) _userProfile->setUserName(userName);
    _userProfile->saveData();
    userLogin(false);
}

void KovaniProfileManager::handleProfileUpdate(const std::string& body) {
    ReplyFields reply;
    if (!readReply(body, &reply) || !reply.success) return;
    // There are three outcomes. With no member, or an id that fails the check, the player logs in
    // under the stored id; with "" nothing more happens; with a usable id, that id is stored first
    // and the login uses it.
    const std::string& given = reply.newUserId;
    // An id that fails the check counts as no id at all.
    if (!reply.hasNewUserId || (!given.empty() && checkedMember(given, "new user id", isUsableId).empty())) {
        userLogin(true);
        return;
    }
    const std::string& newUserId = given;
    if (newUserId.empty()) return;
    _userProfile->setID(newUserId);
    _userProfile->saveData();
    // True makes a successful login upload the best score, so the chain runs from update to login
    // to score and ends with the event from handleUpdateScore.
    userLogin(true);
}

void KovaniProfileManager::handleUserLogin(const std::string& body) {
    ReplyFields reply;
    if (!readReply(body, &reply) || !reply.success) return;
    engine::log("Login successful");
    // The flag is read and cleared before the upload, so one request for an upload serves one
    // login. A login that fails returns above and leaves it set.
    const bool upload = _uploadAfterLogin;
    _uploadAfterLogin = false;
    if (upload) updateScore(engine::UserDefault::getInstance()->getIntegerForKey(kHighscoreKey, 0));
}

void KovaniProfileManager::handleUpdateScore(const std::string& body) {
    ReplyFields reply;
    if (!readReply(body, &reply) || !reply.success) return;
    // Sent only for a reply whose status is "success"; listeners hear nothing about a failed
    // upload.
    dispatch(kScoresUploadedEvent);
}

void KovaniProfileManager::handleFetchLeaderboard(const std::string& body) {
    // Any JSON value goes out, also one that is not an object ("[]", null,
    // "busy"): the leaderboard reports what lacks a rank.
    rapidjson::Document doc;
    // parseValue still applies the nesting limit but does not ask for an object. Unlike in the
    // other handlers, "status" is not read here, so judging the content is left to the listeners.
    if (!parseValue(body, doc)) return;
    dispatch(kLeaderboardFetchedEvent, &doc);
}

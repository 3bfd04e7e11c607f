/*
 * Answers the service's requests independently of any HTTP library: dispatch() finds the route,
 * puts the game id of the path into the request's matches and calls one handler. A handler checks
 * its input and, where needed, the session, then calls the store and writes a JSON reply; its
 * first failed check sends the error and ends it. open() must come first, since without a store
 * each request gets 503. open(), close() and setServingState() replace shared fields without a
 * lock, so they must not overlap with requests. Only the last health problem has a mutex here.
 */
#include "server/service/ServiceCore.h"

#include "server/service/ServiceStore.h"
#include "server/service/SessionTable.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>

namespace zk::server {

namespace {

// In bytes, and for each form value by itself; kMaxBody limits the body as a whole.
constexpr std::size_t kMaxField = 2048;
// The largest leaderboard page one request may ask for.
constexpr std::int64_t kMaxLimit = 100;
constexpr std::int64_t kMaxOffset = 1000000000;

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Passing the length keeps the whole string even if it holds a NUL byte; the writer does the JSON
// escaping.
void writeString(Writer& w, const std::string& s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }

void sendJson(ServiceResponse& res, int status, const rapidjson::StringBuffer& buffer) {
    res.status = status;
    res.setContent(std::string(buffer.GetString(), buffer.GetSize()), "application/json");
}

// Decodes each sequence to its code point and then checks the range. The bytes C3 A9 give (3 << 6)
// | 0x29 = 0xE9, which needs two bytes and passes; C0 80 gives 0, which fits in one byte, and is
// refused as overlong. An empty string is valid.
bool validUtf8(const std::string& s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            // NUL is legal UTF-8 but refused here, as PostgreSQL text values cannot hold it.
            if (c == 0) return false;
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Must come before the loop below, which would otherwise read past the end when the text
        // stops in the middle of a sequence.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Both letter cases are accepted and nothing is folded, so ids that differ only in case remain
// different strings.
bool isGameId(const std::string& s) {
    if (s.size() != 24) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// A non-negative decimal integer no larger than max; nothing else.
bool parseCount(const std::string& text, std::int64_t max, std::int64_t* out) {
    // The largest 64-bit value has 19 digits, so longer text is refused without parsing; leading
    // zeros count towards the length.
    if (text.empty() || text.size() > 19) return false;
    std::int64_t v = 0;
    // from_chars takes no leading space or plus sign, and reports overflow in ec. It stops at the
    // first character that is not a digit, so for "12a" end points at the "a" and the comparison
    // with the text's end refuses it.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) return false;
    *out = v;
    return true;
}

// Every session cookie of the request, in order (a client may hold a stale
// one beside the valid one, say for another path); at most a few are looked at.
std::vector<std::string> sessionTokens(const ServiceRequest& req) {
    // Each token can cost a session lookup, so the cap bounds the work one request causes.
    constexpr std::size_t kMaxTokens = 8;
    return req.cookieValues(ServiceCore::kSessionCookie, kMaxTokens);
}

}  // namespace

// The handlers, over the core's fields.
struct ServiceCore::Handlers {
    // References to the core's own fields: dispatch() builds this object on its stack for one
    // request, and it must not outlive the core.
    std::unique_ptr<ServiceStore>& _store;
    std::unique_ptr<SessionTable>& _sessions;
    const ServiceOptions& _options;
    ServiceMetrics& _metrics;
    const ServingState& _serving;
    // Guards _lastHealthProblem, since health requests may run on several threads at once.
    std::mutex& _healthMutex;
    std::string& _lastHealthProblem;

    // An unset function counts as not draining, so a core without an HTTP server in front works
    // too.
    bool draining() const { return _serving.draining && _serving.draining(); }

    // Reads a form field: false (with the 400 reply sent) when it is missing
    // though required, repeated, too long or not UTF-8.
    bool field(const ServiceRequest& req, ServiceResponse& res, const std::string& key, bool required,
               std::string* value, bool* present = nullptr) {
        std::size_t count = req.paramCount(key);
        // Lets the caller tell an absent field from one sent empty. "key=" counts as present and
        // passes even when required, so a handler that needs text must test for empty itself, as
        // login() does.
        if (present) *present = count > 0;
        value->clear();
        if (count == 0) {
            if (required) sendError(res, 400, "the field \"" + key + "\" is missing");
            return !required;
        }
        // Refused rather than resolved by taking the first or last value, which would hide a
        // contradiction in the request.
        if (count > 1) {
            sendError(res, 400, "the field \"" + key + "\" is given more than once");
            return false;
        }
        *value = req.param(key);
        if (value->size() > kMaxField) {
            sendError(res, 400, "the field \"" + key + "\" is longer than " + std::to_string(kMaxField) + " bytes");
            return false;
        }
        if (!validUtf8(*value)) {
            sendError(res, 400, "the field \"" + key + "\" is not UTF-8 text");
            return false;
        }
        return true;
    }

    bool gameIdOf(const ServiceRequest& req, ServiceResponse& res, std::string* gameId) {
        *gameId = req.matches.size() > 1 ? req.matches[1] : std::string();
        // matches[1] is the raw path segment cut out by dispatch(), so this is where its length
        // and digits are checked.
        if (isGameId(*gameId)) return true;
        sendError(res, 400, "the game id must be 24 hexadecimal digits");
        return false;
    }

    // The player of the first valid session cookie of the request, or "";
    // *why says when the store could not be read (not the same as no session).
    std::string sessionPlayer(const ServiceRequest& req, std::string* why) {
        why->clear();
        // A stale token just moves the search on to the next one. A read failure is remembered but
        // does not end the search: if the second cookie finds a player after the first failed, the
        // failure is dropped; if no cookie does, *why keeps the last failure.
        for (const std::string& token : sessionTokens(req)) {
            std::string failure;
            std::string userId = _sessions->find(token, &failure);
            if (!userId.empty()) {
                why->clear();
                return userId;
            }
            if (!failure.empty()) *why = failure;
        }
        return {};
    }

    // The player of the request's session; replies 401 when there is none,
    // 500 when the sessions cannot be read.
    bool sessionUser(const ServiceRequest& req, ServiceResponse& res, std::string* userId) {
        std::string why;
        *userId = sessionPlayer(req, &why);
        if (!userId->empty()) return true;
        // Kept apart from the 401 below, which would tell a logged-in client that its session is
        // gone when the store merely failed to answer.
        if (!why.empty()) {
            storeFailure(res, why);
            return false;
        }
        sendError(res, 401, "not logged in (no valid session cookie)");
        return false;
    }

    // The detail goes to the log only; the client gets a fixed text, because a store's message may
    // name its host or tables.
    void storeFailure(ServiceResponse& res, const std::string& why) {
        if (_options.log) _options.log("storage error: " + why);
        sendError(res, 500, "the service could not store or read the data");
    }

    void createProfile(const ServiceRequest& req, ServiceResponse& res) {
        std::string gameId, bodyGameId, pushId, pushRegId, publisherId;
        if (!gameIdOf(req, res, &gameId)) return;
        // All four are optional, and a missing one reaches the store as an empty string.
        if (!field(req, res, "gameId", false, &bodyGameId) || !field(req, res, "pushId", false, &pushId) ||
            !field(req, res, "pushRegId", false, &pushRegId) || !field(req, res, "publisherId", false, &publisherId))
            return;
        // An empty id in the body counts as absent. The comparison is exact, so the same digits in
        // another letter case are refused.
        if (!bodyGameId.empty() && bodyGameId != gameId) return sendError(res, 400, "the game ids of path and body differ");
        ServiceStore::User user;
        std::string why;
        if (!_store->createUser(gameId, pushId, pushRegId, publisherId, &user, &why)) return storeFailure(res, why);
        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        w.StartObject();
        w.Key("status");
        w.String("success");
        w.Key("userId");
        writeString(w, user.id);
        w.Key("userName");
        writeString(w, user.userName);
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    void login(const ServiceRequest& req, ServiceResponse& res) {
        std::string userId, gameId, pushId, pushRegId;
        if (!field(req, res, "userId", true, &userId) || !field(req, res, "gameId", false, &gameId) ||
            !field(req, res, "pushId", false, &pushId) || !field(req, res, "pushRegId", false, &pushRegId))
            return;
        if (!gameId.empty() && !isGameId(gameId)) return sendError(res, 400, "the game id must be 24 hexadecimal digits");
        ServiceStore::User user;
        std::string why;
        // findUser() returning false has two meanings: with a reason in why the store failed
        // (500), without one the user does not exist (404). An empty userId skips the lookup and
        // ends as 404 as well.
        if (userId.empty() || !_store->findUser(userId, &user, &why)) {
            if (!why.empty()) return storeFailure(res, why);
            return sendError(res, 404, "no such user");
        }
        // Both ids are passed on when at least one is given, so the other may be empty; with
        // neither, the store is not written.
        if ((!pushId.empty() || !pushRegId.empty()) && !_store->updatePushIds(userId, pushId, pushRegId, &why))
            return storeFailure(res, why);
        // Opened last, so a login that failed earlier leaves no session behind. An empty token
        // means the session could not be stored.
        std::string token = _sessions->open(user.id, &why);
        if (token.empty()) return storeFailure(res, why);
        // Max-Age counts seconds, so lifetime() has to be in seconds for the cookie to end with
        // the session. Path=/ makes clients send it to all routes, and HttpOnly hides it from page
        // scripts.
        res.setHeader("Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; Max-Age=" +
                                         std::to_string(_sessions->lifetime().count()) + "; HttpOnly; SameSite=Lax");
        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        w.StartObject();
        w.Key("status");
        w.String("success");
        w.Key("userName");
        writeString(w, user.userName);
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    void updateProfile(const ServiceRequest& req, ServiceResponse& res) {
        std::string userId;
        if (!sessionUser(req, res, &userId)) return;
        std::string gameId;
        if (!field(req, res, "gameId", false, &gameId)) return;
        if (!gameId.empty() && !isGameId(gameId)) return sendError(res, 400, "the game id must be 24 hexadecimal digits");
        ServiceStore::ProfileUpdate update;
        // The store's own table names the accepted fields, so a new one there is read here without
        // a change. Only fields that were sent are added: "key=" passes on an empty value, an
        // absent key passes on nothing.
        for (const auto& f : ServiceStore::profileFields()) {
            std::string value;
            bool present = false;
            if (!field(req, res, f.first, false, &value, &present)) return;
            if (present) update.fields.emplace_back(f.first, std::move(value));
        }
        std::string ignored;
        // The gp_token value is checked like the others and then dropped, so a malformed one still
        // gives 400.
        if (!field(req, res, "fb_id", false, &update.socialId) || !field(req, res, "gp_token", false, &ignored)) return;

        ServiceStore::SocialLink link;
        std::string newUserId, why;
        // Whether profiles may be merged is an option, but the store does the merging. It reports
        // a changed player id in newUserId, which stays empty otherwise and is then left out of
        // the reply.
        if (!_store->updateProfile(userId, update, _options.mergeOnSocialId, &link, &newUserId, &why))
            return storeFailure(res, why);
        // Not an error for the client: the reply is still a success and only the log tells. link
        // is read only after a successful update, which therefore has to set it.
        if (link == ServiceStore::SocialLink::TakenByOther && _options.log)
            _options.log("profile update: the social id belongs to another profile; it stays there");
        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        w.StartObject();
        w.Key("status");
        w.String("success");
        if (!newUserId.empty()) {
            w.Key("newUserId");
            writeString(w, newUserId);
        }
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    void submitScore(const ServiceRequest& req, ServiceResponse& res) {
        std::string gameId, userId, text;
        // The game id is checked before the session, so a bad path gives 400 even without a login.
        if (!gameIdOf(req, res, &gameId) || !sessionUser(req, res, &userId)) return;
        if (!field(req, res, "score", true, &text)) return;
        std::int64_t score = 0;
        // Held in 64 bits but limited to the 32-bit range: 2147483647 is accepted, 2147483648 gets
        // 400.
        if (!parseCount(text, std::numeric_limits<std::int32_t>::max(), &score))
            return sendError(res, 400, "the score must be a whole number from 0 to 2147483647");
        std::int64_t best = 0;
        std::string why;
        // The reply carries the best score the store reports, not the one just submitted.
        if (!_store->submitScore(gameId, userId, score, &best, &why)) return storeFailure(res, why);
        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        w.StartObject();
        w.Key("status");
        w.String("success");
        w.Key("best");
        w.Int64(best);
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    void leaderboard(const ServiceRequest& req, ServiceResponse& res) {
        std::string gameId;
        if (!gameIdOf(req, res, &gameId)) return;
        std::string offsetText, limitText;
        bool hasOffset = false, hasLimit = false;
        if (!field(req, res, "offset", false, &offsetText, &hasOffset) ||
            !field(req, res, "limit", false, &limitText, &hasLimit))
            return;
        // Defaults for absent fields only. An empty "offset=" counts as present, fails to parse
        // and gets 400.
        std::int64_t offset = 0, limit = 10;
        if (hasOffset && !parseCount(offsetText, kMaxOffset, &offset))
            return sendError(res, 400, "the offset must be a whole number from 0 to " + std::to_string(kMaxOffset));
        // parseCount() lets 0 through, hence the extra test for at least 1.
        if (hasLimit && (!parseCount(limitText, kMaxLimit, &limit) || limit < 1))
            return sendError(res, 400, "the limit must be a whole number from 1 to " + std::to_string(kMaxLimit));

        std::string why;
        std::int64_t rank = 0;
        // A session is optional here: without one the rank stays 0 and the page is still served.
        // Sessions that cannot be read are a failure all the same, since a rank of 0 would then be
        // misleading.
        std::string userId = sessionPlayer(req, &why);
        if (!why.empty()) return storeFailure(res, why);
        if (!userId.empty() && !_store->rankOf(gameId, userId, &rank, &why)) return storeFailure(res, why);
        std::vector<ServiceStore::Row> rows;
        if (!_store->leaderboard(gameId, offset, limit, &rows, &why)) return storeFailure(res, why);

        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        w.StartObject();
        w.Key("status");
        w.String("success");
        w.Key("rank");
        w.Int64(rank);
        w.Key("leaderboard");
        w.StartArray();
        for (const auto& row : rows) {
            w.StartArray();
            writeString(w, row.name);
            // The score is written as a JSON string while the rank above is a number: a row looks
            // like ["Ann","1500"]. Clients depend on this shape.
            writeString(w, std::to_string(row.score));
            w.EndArray();
        }
        w.EndArray();
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    // "" while the process can serve, else why not.
    std::string healthProblem() {
        // Tested first, so a stopping service does not query the store for its health.
        if (draining()) return "the service is stopping";
        std::string why;
        if (!_store || !_store->check(&why)) return "the store does not answer" + (why.empty() ? "" : ": " + why);
        return {};
    }

    void health(const ServiceRequest&, ServiceResponse& res) {
        // Runs before the lock is taken, so a slow store does not make other health requests wait
        // on the mutex.
        std::string problem = healthProblem();
        {
            std::lock_guard<std::mutex> lock(_healthMutex);
            // Logs changes only: a store that fails three checks with the same reason and then
            // recovers gives two lines, not four. The whole text is compared, so a new reason is
            // logged as well.
            if (problem != _lastHealthProblem && _options.log)
                _options.log(problem.empty() ? "health: serving again" : "health: unhealthy: " + problem);
            _lastHealthProblem = problem;
        }
        // The reason goes to the log only: it may name the store's host.
        if (!problem.empty())
            return sendError(res, 503, draining() ? "the service is stopping" : "the store does not answer");
        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        w.StartObject();
        w.Key("status");
        w.String("success");
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    void metricsPage(const ServiceRequest&, ServiceResponse& res) {
        // The gauges are read afresh for each page, and a function that was not set counts as 0.
        // healthProblem() is called directly, not through health(), so reading the metrics neither
        // logs nor changes the remembered problem.
        std::vector<ServiceMetrics::Gauge> gauges = {
            {"zarketa_store_up", "1 while the store answers a trivial query.", healthProblem().empty() ? 1.0 : 0.0},
            {"zarketa_draining", "1 once a drain has begun.", draining() ? 1.0 : 0.0},
            {"zarketa_connections_open", "Connections being served.", static_cast<double>(_serving.openConnections ? _serving.openConnections() : 0)},
            {"zarketa_connections_waiting", "Accepted connections waiting for a worker.",
             static_cast<double>(_serving.waitingConnections ? _serving.waitingConnections() : 0)},
            {"zarketa_workers", "Connections that can be served at once.", static_cast<double>(_serving.workers)},
        };
        res.status = 200;
        res.setContent(_metrics.render(gauges), "text/plain; version=0.0.4; charset=utf-8");
    }

};

ServiceCore::ServiceCore() = default;

ServiceCore::~ServiceCore() { close(); }

bool ServiceCore::open(const std::string& storeLocation, const ServiceOptions& options) {
    // Closes the old store before the new one is opened, as both may name the same database.
    close();
    std::string why;
    std::unique_ptr<ServiceStore> store = openServiceStore(storeLocation, &why);
    if (!store) {
        _error = why;
        return false;
    }
    return open(std::move(store), options);
}

bool ServiceCore::open(std::unique_ptr<ServiceStore> store, const ServiceOptions& options) {
    // Repeated here for callers that bring their own store; after the other overload it finds
    // nothing left to close.
    close();
    _error.clear();
    _options = options;
    if (!store) {
        _error = "no store to serve from";
        return false;
    }
    _store = std::move(store);
    // The table is built on *_store, so the store must be in place first and must outlive it.
    _sessions = std::make_unique<SessionTable>(*_store, options.sessionLifetime);
    {
        std::lock_guard<std::mutex> lock(_healthMutex);
        // Starts as healthy, so a first successful check logs nothing, and a problem of the
        // previous store is not reported as ended.
        _lastHealthProblem.clear();
    }
    return true;
}

void ServiceCore::close() {
    // The session table goes first because it was built on the store. Both pointers may be null,
    // so closing twice is harmless.
    _sessions.reset();
    if (_store) _store->close();
    _store.reset();
}

bool ServiceCore::isOpen() const { return _store != nullptr; }

void ServiceCore::setServingState(ServingState state) { _serving = std::move(state); }

// Static, so the HTTP layer can give its own refusals the same form,
// {"status":"error","message":"..."}, without an open core.
void ServiceCore::sendError(ServiceResponse& res, int status, const std::string& message) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("status");
    w.String("error");
    w.Key("message");
    writeString(w, message);
    w.EndObject();
    sendJson(res, status, buffer);
}

void ServiceCore::dispatch(ServiceRequest& req, ServiceResponse& res) {
    // Clears whatever the caller left in the reply, so headers of an earlier use cannot leak into
    // this one.
    res = ServiceResponse();
    if (!_store) return sendError(res, 503, "the store does not answer");
    Handlers h{_store, _sessions, _options, _metrics, _serving, _healthMutex, _lastHealthProblem};
    // HEAD is answered as GET, as HTTP servers do.
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    const ServiceMetrics::Route route = ServiceMetrics::routeOf(method, req.path);
    // Laid out like a regular expression match: the whole path first, then the captured segment
    // that gameIdOf() reads.
    req.matches = {req.path};
    // The routes of one game name it as a path segment.
    if (route == ServiceMetrics::kScoreUpload || route == ServiceMetrics::kLeaderboard) {
        // Drops the 12 characters of the prefix, so "/apps/score/" followed by 24 digits leaves
        // the 24 digits. This runs outside the try block, so routeOf() must give these routes only
        // to paths with that prefix.
        req.matches.push_back(req.path.substr(std::char_traits<char>::length("/apps/score/")));
    } else if (route == ServiceMetrics::kNewProfile) {
        const std::size_t begin = std::char_traits<char>::length("/apps/");
        // Keeps what lies between prefix and suffix: a path of 35 characters leaves 35 - 6 - 5 =
        // 24, the game id.
        req.matches.push_back(req.path.substr(begin, req.path.size() - begin - std::char_traits<char>::length("/user")));
    }
    try {
        // Each case returns, so the code after the try block runs only when a handler threw.
        switch (route) {
        case ServiceMetrics::kHealth: return h.health(req, res);
        case ServiceMetrics::kMetrics: return h.metricsPage(req, res);
        case ServiceMetrics::kLogin: return h.login(req, res);
        case ServiceMetrics::kProfile: return h.updateProfile(req, res);
        case ServiceMetrics::kScoreUpload: return h.submitScore(req, res);
        case ServiceMetrics::kLeaderboard: return h.leaderboard(req, res);
        case ServiceMetrics::kNewProfile: return h.createProfile(req, res);
        default: return sendError(res, 404, "no such path");
        }
    } catch (const std::exception& e) {
        if (_options.log) _options.log(std::string("internal error: ") + e.what());
    } catch (...) {
        if (_options.log) _options.log("internal error: unknown");
    }
    // Discards anything the handler had already set, such as a session cookie, before the error is
    // written.
    res = ServiceResponse();
    sendError(res, 500, "internal error");
}

void ServiceCore::record(const std::string& method, const std::string& path, int status, double seconds) {
    _metrics.record(ServiceMetrics::routeOf(method, path), status, seconds);
    // Needs both a log function and logExchanges. The line holds method, path and status, but no
    // form fields, cookies or body.
    if (_options.log && _options.logExchanges) _options.log(method + " " + path + " " + std::to_string(status));
}

// The whole exchange in one call, for a caller that neither limits the body nor records by itself.
// ReferenceService does both through its server and so calls dispatch() and record() directly;
// going through here would count its requests twice.
void ServiceCore::serve(ServiceRequest& req, ServiceResponse& res) {
    const auto started = std::chrono::steady_clock::now();
    // A body of exactly kMaxBody bytes is still accepted. A refused one is recorded below like any
    // other exchange.
    if (req.body.size() > kMaxBody) {
        res = ServiceResponse();
        sendError(res, 413, "the request body is too large");
    } else {
        dispatch(req, res);
    }
    record(req.method, req.path, res.status,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace zk::server

#include "server/service/ReferenceService.h"

#include "server/service/ServiceHttpServer.h"
#include "server/service/ServiceMetrics.h"
#include "server/service/ServiceStore.h"
#include "server/service/SessionTable.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>

namespace zk::server {

namespace {

constexpr std::size_t kMaxBody = 64 * 1024;
constexpr std::size_t kMaxField = 2048;
constexpr std::int64_t kMaxLimit = 100;
constexpr std::int64_t kMaxOffset = 1000000000;

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(Writer& w, const std::string& s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }

void sendJson(httplib::Response& res, int status, const rapidjson::StringBuffer& buffer) {
    res.status = status;
    res.set_content(std::string(buffer.GetString(), buffer.GetSize()), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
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

bool validUtf8(const std::string& s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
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

bool isGameId(const std::string& s) {
    if (s.size() != 24) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// A non-negative decimal integer no larger than max; nothing else.
bool parseCount(const std::string& text, std::int64_t max, std::int64_t* out) {
    if (text.empty() || text.size() > 19) return false;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) return false;
    *out = v;
    return true;
}

// Every session cookie of the request, in order (a client may hold a stale
// one beside the valid one, say for another path); at most a few are looked at.
std::vector<std::string> sessionTokens(const httplib::Request& req) {
    constexpr std::size_t kMaxTokens = 8;
    const std::string prefix = std::string(ReferenceService::kSessionCookie) + "=";
    std::vector<std::string> tokens;
    for (std::size_t i = 0, n = req.get_header_value_count("Cookie"); i < n && tokens.size() < kMaxTokens; ++i) {
        std::string header = req.get_header_value("Cookie", i);
        std::size_t pos = 0;
        while (pos < header.size() && tokens.size() < kMaxTokens) {
            std::size_t end = header.find(';', pos);
            if (end == std::string::npos) end = header.size();
            std::size_t start = header.find_first_not_of(' ', pos);
            if (start != std::string::npos && start < end && header.compare(start, prefix.size(), prefix) == 0)
                tokens.push_back(header.substr(start + prefix.size(), end - start - prefix.size()));
            pos = end + 1;
        }
    }
    return tokens;
}

}  // namespace

struct ReferenceService::Impl {
    ServiceOptions options;
    std::unique_ptr<ServiceStore> store;
    std::unique_ptr<SessionTable> sessions;
    std::unique_ptr<ServiceHttpServer> http;
    ServiceMetrics metrics;
    // The last health answer, so a change is logged once rather than every check.
    std::mutex healthMutex;
    std::string lastHealthProblem;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> listenEnded{false};
    int port = 0;
    std::string baseUrl;
    std::string error;

    // Reads a form field: false (with the 400 reply sent) when it is missing
    // though required, repeated, too long or not UTF-8.
    bool field(const httplib::Request& req, httplib::Response& res, const std::string& key, bool required,
               std::string* value, bool* present = nullptr) {
        std::size_t count = req.get_param_value_count(key);
        if (present) *present = count > 0;
        value->clear();
        if (count == 0) {
            if (required) sendError(res, 400, "the field \"" + key + "\" is missing");
            return !required;
        }
        if (count > 1) {
            sendError(res, 400, "the field \"" + key + "\" is given more than once");
            return false;
        }
        *value = req.get_param_value(key);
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

    bool gameIdOf(const httplib::Request& req, httplib::Response& res, std::string* gameId) {
        *gameId = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        if (isGameId(*gameId)) return true;
        sendError(res, 400, "the game id must be 24 hexadecimal digits");
        return false;
    }

    // The player of the first valid session cookie of the request, or "";
    // *why says when the store could not be read (not the same as no session).
    std::string sessionPlayer(const httplib::Request& req, std::string* why) {
        why->clear();
        for (const std::string& token : sessionTokens(req)) {
            std::string failure;
            std::string userId = sessions->find(token, &failure);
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
    bool sessionUser(const httplib::Request& req, httplib::Response& res, std::string* userId) {
        std::string why;
        *userId = sessionPlayer(req, &why);
        if (!userId->empty()) return true;
        if (!why.empty()) {
            storeFailure(res, why);
            return false;
        }
        sendError(res, 401, "not logged in (no valid session cookie)");
        return false;
    }

    void closeStore() {
        sessions.reset();
        if (store) store->close();
        store.reset();
    }

    void storeFailure(httplib::Response& res, const std::string& why) {
        if (options.log) options.log("storage error: " + why);
        sendError(res, 500, "the service could not store or read the data");
    }

    void createProfile(const httplib::Request& req, httplib::Response& res) {
        std::string gameId, bodyGameId, pushId, pushRegId, publisherId;
        if (!gameIdOf(req, res, &gameId)) return;
        if (!field(req, res, "gameId", false, &bodyGameId) || !field(req, res, "pushId", false, &pushId) ||
            !field(req, res, "pushRegId", false, &pushRegId) || !field(req, res, "publisherId", false, &publisherId))
            return;
        if (!bodyGameId.empty() && bodyGameId != gameId) return sendError(res, 400, "the game ids of path and body differ");
        ServiceStore::User user;
        std::string why;
        if (!store->createUser(gameId, pushId, pushRegId, publisherId, &user, &why)) return storeFailure(res, why);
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

    void login(const httplib::Request& req, httplib::Response& res) {
        std::string userId, gameId, pushId, pushRegId;
        if (!field(req, res, "userId", true, &userId) || !field(req, res, "gameId", false, &gameId) ||
            !field(req, res, "pushId", false, &pushId) || !field(req, res, "pushRegId", false, &pushRegId))
            return;
        if (!gameId.empty() && !isGameId(gameId)) return sendError(res, 400, "the game id must be 24 hexadecimal digits");
        ServiceStore::User user;
        std::string why;
        if (userId.empty() || !store->findUser(userId, &user, &why)) {
            if (!why.empty()) return storeFailure(res, why);
            return sendError(res, 404, "no such user");
        }
        if ((!pushId.empty() || !pushRegId.empty()) && !store->updatePushIds(userId, pushId, pushRegId, &why))
            return storeFailure(res, why);
        std::string token = sessions->open(user.id, &why);
        if (token.empty()) return storeFailure(res, why);
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; Max-Age=" +
                                         std::to_string(sessions->lifetime().count()) + "; HttpOnly; SameSite=Lax");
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

    void updateProfile(const httplib::Request& req, httplib::Response& res) {
        std::string userId;
        if (!sessionUser(req, res, &userId)) return;
        std::string gameId;
        if (!field(req, res, "gameId", false, &gameId)) return;
        if (!gameId.empty() && !isGameId(gameId)) return sendError(res, 400, "the game id must be 24 hexadecimal digits");
        ServiceStore::ProfileUpdate update;
        for (const auto& f : ServiceStore::profileFields()) {
            std::string value;
            bool present = false;
            if (!field(req, res, f.first, false, &value, &present)) return;
            if (present) update.fields.emplace_back(f.first, std::move(value));
        }
        std::string ignored;
        if (!field(req, res, "fb_id", false, &update.socialId) || !field(req, res, "gp_token", false, &ignored)) return;

        ServiceStore::SocialLink link;
        std::string newUserId, why;
        if (!store->updateProfile(userId, update, options.mergeOnSocialId, &link, &newUserId, &why))
            return storeFailure(res, why);
        if (link == ServiceStore::SocialLink::TakenByOther && options.log)
            options.log("profile update: the social id belongs to another profile; it stays there");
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

    void submitScore(const httplib::Request& req, httplib::Response& res) {
        std::string gameId, userId, text;
        if (!gameIdOf(req, res, &gameId) || !sessionUser(req, res, &userId)) return;
        if (!field(req, res, "score", true, &text)) return;
        std::int64_t score = 0;
        if (!parseCount(text, std::numeric_limits<std::int32_t>::max(), &score))
            return sendError(res, 400, "the score must be a whole number from 0 to 2147483647");
        std::int64_t best = 0;
        std::string why;
        if (!store->submitScore(gameId, userId, score, &best, &why)) return storeFailure(res, why);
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

    void leaderboard(const httplib::Request& req, httplib::Response& res) {
        std::string gameId;
        if (!gameIdOf(req, res, &gameId)) return;
        std::string offsetText, limitText;
        bool hasOffset = false, hasLimit = false;
        if (!field(req, res, "offset", false, &offsetText, &hasOffset) ||
            !field(req, res, "limit", false, &limitText, &hasLimit))
            return;
        std::int64_t offset = 0, limit = 10;
        if (hasOffset && !parseCount(offsetText, kMaxOffset, &offset))
            return sendError(res, 400, "the offset must be a whole number from 0 to " + std::to_string(kMaxOffset));
        if (hasLimit && (!parseCount(limitText, kMaxLimit, &limit) || limit < 1))
            return sendError(res, 400, "the limit must be a whole number from 1 to " + std::to_string(kMaxLimit));

        std::string why;
        std::int64_t rank = 0;
        std::string userId = sessionPlayer(req, &why);
        if (!why.empty()) return storeFailure(res, why);
        if (!userId.empty() && !store->rankOf(gameId, userId, &rank, &why)) return storeFailure(res, why);
        std::vector<ServiceStore::Row> rows;
        if (!store->leaderboard(gameId, offset, limit, &rows, &why)) return storeFailure(res, why);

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
            writeString(w, std::to_string(row.score));
            w.EndArray();
        }
        w.EndArray();
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    // "" while the process can serve, else why not.
    std::string healthProblem() {
        if (http && http->draining()) return "the service is stopping";
        std::string why;
        if (!store || !store->check(&why)) return "the store does not answer" + (why.empty() ? "" : ": " + why);
        return {};
    }

    void health(const httplib::Request&, httplib::Response& res) {
        std::string problem = healthProblem();
        {
            std::lock_guard<std::mutex> lock(healthMutex);
            if (problem != lastHealthProblem && options.log)
                options.log(problem.empty() ? "health: serving again" : "health: unhealthy: " + problem);
            lastHealthProblem = problem;
        }
        // The reason goes to the log only: it may name the store's host.
        if (!problem.empty())
            return sendError(res, 503, http && http->draining() ? "the service is stopping" : "the store does not answer");
        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        w.StartObject();
        w.Key("status");
        w.String("success");
        w.EndObject();
        sendJson(res, 200, buffer);
    }

    void metricsPage(const httplib::Request&, httplib::Response& res) {
        std::vector<ServiceMetrics::Gauge> gauges = {
            {"zarketa_store_up", "1 while the store answers a trivial query.", healthProblem().empty() ? 1.0 : 0.0},
            {"zarketa_draining", "1 once a drain has begun.", http->draining() ? 1.0 : 0.0},
            {"zarketa_connections_open", "Connections being served.", static_cast<double>(http->openConnections())},
            {"zarketa_connections_waiting", "Accepted connections waiting for a worker.",
             static_cast<double>(http->waitingConnections())},
            {"zarketa_workers", "Connections that can be served at once.", static_cast<double>(http->workers())},
        };
        res.status = 200;
        res.set_content(metrics.render(gauges), "text/plain; version=0.0.4; charset=utf-8");
    }

    void routes() {
        ServiceHttpServer& s = *http;
        s.Get("/health", [this](const httplib::Request& q, httplib::Response& r) { health(q, r); });
        s.Get("/metrics", [this](const httplib::Request& q, httplib::Response& r) { metricsPage(q, r); });
        // The login path is matched before the per-game profile path.
        s.Post("/apps/user/login", [this](const httplib::Request& q, httplib::Response& r) { login(q, r); });
        s.Post("/apps/user", [this](const httplib::Request& q, httplib::Response& r) { updateProfile(q, r); });
        s.Post(R"(/apps/score/([^/]+))", [this](const httplib::Request& q, httplib::Response& r) { submitScore(q, r); });
        s.Get(R"(/apps/score/([^/]+))", [this](const httplib::Request& q, httplib::Response& r) { leaderboard(q, r); });
        s.Post(R"(/apps/([^/]+)/user)", [this](const httplib::Request& q, httplib::Response& r) { createProfile(q, r); });

        s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            sendError(res, res.status, res.status == 404   ? "no such path"
                                       : res.status == 413 ? "the request body is too large"
                                                           : "the request was refused");
            return httplib::Server::HandlerResponse::Handled;
        }));
        s.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            if (options.log) options.log("internal error: " + what);
            sendError(res, 500, "internal error");
        });
        // Called once the reply is written: count it, time it, log it.
        s.set_logger([this](const httplib::Request& q, const httplib::Response& r) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - ServiceHttpServer::exchangeStart())
                    .count();
            metrics.record(ServiceMetrics::routeOf(q.method, q.path), r.status, seconds);
            if (options.log && options.logExchanges) options.log(q.method + " " + q.path + " " + std::to_string(r.status));
        });
        // Address reuse for a quick restart, but never a second listener on
        // a port in use (the library's default would share it silently).
        s.set_socket_options([](int sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        s.set_payload_max_length(kMaxBody);
        // Replies go out at once rather than waiting for the client's ACK.
        s.set_tcp_nodelay(true);
    }
};

ReferenceService::ReferenceService() : _impl(std::make_unique<Impl>()) {}

ReferenceService::~ReferenceService() { stop(); }

std::string ReferenceService::start(const std::string& storeLocation, const ServiceOptions& options) {
    stop();
    std::string why;
    std::unique_ptr<ServiceStore> store = openServiceStore(storeLocation, &why);
    if (!store) {
        _impl->error = why;
        return {};
    }
    return start(std::move(store), options);
}

std::string ReferenceService::start(std::unique_ptr<ServiceStore> store, const ServiceOptions& options) {
    stop();
    Impl& m = *_impl;
    m.error.clear();
    m.options = options;
    if (!store) {
        m.error = "no store to serve from";
        return {};
    }
    m.store = std::move(store);
    m.sessions = std::make_unique<SessionTable>(*m.store, options.sessionLifetime);
    HttpLimits limits;
    limits.workers = options.workers;
    limits.requestTimeout = options.requestTimeout;
    limits.ioTimeout = options.ioTimeout;
    limits.idleTimeout = options.idleTimeout;
    m.http = std::make_unique<ServiceHttpServer>(limits);
    m.lastHealthProblem.clear();
    m.routes();
    int port = 0;
    if (options.port == 0) {
        port = m.http->bind_to_any_port(options.host);
    } else if (options.port > 0 && options.port < 65536 && m.http->bind_to_port(options.host, options.port)) {
        port = options.port;
    }
    if (port > 0 && !m.http->applyBacklog()) port = 0;
    if (port <= 0) {
        m.error = "cannot listen on " + options.host + " port " + std::to_string(options.port);
        m.http.reset();
        m.closeStore();
        return {};
    }
    m.port = port;
    m.listenEnded = false;
    m.thread = std::thread([&m] {
        m.http->listen_after_bind();
        m.listenEnded = true;
    });
    // stop() only takes effect once the accept loop runs.
    while (!m.http->is_running() && !m.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m.listenEnded) {
        m.thread.join();
        m.error = "the service stopped as soon as it started on port " + std::to_string(port);
        m.http.reset();
        m.closeStore();
        return {};
    }
    m.running = true;
    std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    m.baseUrl = "http://" + host + ":" + std::to_string(port) + "/";
    return m.baseUrl;
}

void ReferenceService::stop() {
    Impl& m = *_impl;
    if (m.http) m.http->stop();
    if (m.thread.joinable()) m.thread.join();
    m.http.reset();
    m.closeStore();
    m.running = false;
    m.port = 0;
    m.baseUrl.clear();
}

void ReferenceService::drain(std::chrono::milliseconds grace) {
    Impl& m = *_impl;
    if (!m.http) return;
    m.http->beginDrain();
    if (m.options.log) m.options.log("draining: refusing new connections in " + std::to_string(grace.count()) + " ms");
    std::this_thread::sleep_for(grace);
    stop();
}

bool ReferenceService::isDraining() const { return _impl->http && _impl->http->draining(); }

const ServiceMetrics& ReferenceService::metrics() const { return _impl->metrics; }

bool ReferenceService::isRunning() const { return _impl->running; }
int ReferenceService::port() const { return _impl->port; }
const std::string& ReferenceService::baseUrl() const { return _impl->baseUrl; }
const std::string& ReferenceService::lastError() const { return _impl->error; }
ServiceStore* ReferenceService::store() const { return _impl->store.get(); }

}  // namespace zk::server

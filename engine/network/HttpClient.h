#pragma once
// The engine's HTTP client. Each completion is delivered on the main thread,
// inside the frame loop: while requests are pending the client keeps a
// per-frame update on the director's scheduler that runs the callbacks of
// the exchanges that have ended, in the order they ended.
//
// Exchanges go one of two ways. To a base URL a host has given a transport
// (setTransport: a service in the same process) the request is answered at
// once by calling it, with no socket and no thread, and its reply ends the
// exchange at the next dispatch. Every other exchange goes over the network
// on libcurl, which is opened the first time one is sent (a process that
// never sends one never loads it); one worker thread moves their bytes. TLS
// certificates and host names are always verified. Only http:// and
// https:// URLs are fetched; redirects are not followed.
//
// Cookies are kept, when enabled, in one cookie file (CookieJar.h) that is
// read on the first exchange and rewritten whenever a reply sets a cookie,
// so they survive a restart; both ways share it.
//
// destroyInstance() (also run at process exit) cancels whatever is in flight:
// the callbacks of those requests never run.
#include "engine/base/RefPtr.h"
#include "engine/network/CookieJar.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class HttpRequest;
class HttpTransport;

class HttpClient {
public:
    static constexpr double kDefaultConnectTimeout = 10.0;  // seconds
    static constexpr double kDefaultTimeout = 30.0;         // seconds, whole exchange
    static constexpr std::size_t kDefaultMaxResponseSize = 4 * 1024 * 1024;

    // Main thread only. Not an engine::Singleton: the first one arranges the
    // cancel at exit, and destroyInstance() from inside a callback defers the
    // delete until that callback returns.
    static HttpClient* getInstance();
    static bool hasInstance();
    static void destroyInstance();

    // Starts the exchange. The request is held until its callback has run
    // (or it is cancelled); its URL, method, headers and body are copied now.
    void send(HttpRequest* request);
    // The request's callback will not run; its exchange is dropped.
    void cancel(HttpRequest* request);
    void cancelAll();

    // Requests whose URL starts with baseUrl go to this transport from now
    // on, not over the network; a null transport removes it.
    void setTransport(const std::string& baseUrl, std::shared_ptr<HttpTransport> transport);
    // True when a request to url would be answered by a transport.
    bool isInProcess(const std::string& url) const;

    // Keeps cookies in this file (created readable by the owner only);
    // "" turns cookies off. Applies to requests sent from now on.
    void enableCookies(const std::string& cookieFile);
    const std::string& getCookieFilename() const { return _cookieFile; }

    // Time allowed to connect, and for the whole exchange (over the network:
    // an in-process exchange ends at once), in seconds; values
    // of zero or less are refused (logged) and the setting keeps its value.
    void setTimeoutForConnect(double seconds);
    double getTimeoutForConnect() const { return _connectTimeout; }
    void setTimeout(double seconds);
    double getTimeout() const { return _timeout; }
    // A reply body larger than this ends the exchange as failed.
    void setMaxResponseSize(std::size_t bytes);
    std::size_t getMaxResponseSize() const { return _maxResponseSize; }
    // An extra CA bundle (PEM) to verify servers with, in place of the
    // system's; "" goes back to the system's. Verification stays on.
    void setSSLVerification(const std::string& caFile) { _caFile = caFile; }
    const std::string& getSSLVerification() const { return _caFile; }

    // Runs the callbacks of the exchanges that have ended. The scheduler calls
    // it every frame while requests are pending; a host without a director
    // calls it itself.
    void dispatchResponses();
    // Requests sent whose callback has not run yet.
    std::size_t getPendingCount() const { return _pending.size(); }

    // Told the id of every exchange whose callback is about to run, in that
    // order (ids count up from 1 in the order requests are sent). A session
    // recording keeps them so that its replay hands each reply to the game at
    // the same moment. An empty function stops it.
    void setDispatchObserver(std::function<void(std::uint64_t id)> observer) { _observer = std::move(observer); }
    // Scripted delivery, for a replay: replies wait until their id is named.
    // dispatchLater(id) hands that reply over at the next dispatch (the
    // frame's), dispatchNow(id) at once; a reply not in yet (over the network)
    // is waited for in real time, up to the exchange's time-out. Replies never
    // named stay held.
    void setScriptedDispatch(bool scripted) { _scripted = scripted; }
    void dispatchLater(std::uint64_t id);
    void dispatchNow(std::uint64_t id);

    struct Worker;
    struct Result;  // an ended exchange
    struct Job;     // what an exchange needs of its request

private:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void shutdown();
    void updateDispatchSchedule();
    // Moves ended exchanges from the worker into _ended.
    void collectEnded();
    HttpTransport* transportFor(const std::string& url) const;
    // Answers the exchange through the transport; its end goes into _ended.
    void exchangeInProcess(HttpTransport& transport, const Job& job);
    // The reply's Set-Cookie lines into the jar (when it went out with it).
    void takeCookies(const Result& result);
    // Runs one ended exchange's callback; false when the client went away in it.
    bool deliver(Result& result);
    // Waits for that exchange to end (scripted delivery) and runs its callback.
    bool deliverScripted(std::uint64_t id);

    std::unique_ptr<Worker> _worker;  // made by the first exchange over the network
    std::vector<std::pair<std::string, std::shared_ptr<HttpTransport>>> _transports;
    std::unique_ptr<CookieJar> _jar;
    RefMap<std::uint64_t, HttpRequest> _pending;
    // Exchanges with the worker: their URL and cookie file, by id.
    std::unordered_map<std::uint64_t, std::pair<std::string, std::string>> _results;
    bool _warnedLineBreak = false;  // the header clean-up is logged once
    std::uint64_t _nextId = 1;
    std::string _cookieFile;
    std::string _caFile;
    double _connectTimeout = kDefaultConnectTimeout;
    double _timeout = kDefaultTimeout;
    std::size_t _maxResponseSize = kDefaultMaxResponseSize;
    bool _dispatching = false;
    bool _deleteAfterDispatch = false;
    std::vector<Result> _ended;  // in the order they ended, not yet delivered
    std::function<void(std::uint64_t)> _observer;
    bool _scripted = false;
    std::deque<std::uint64_t> _script;  // scripted: ids to deliver at the next dispatch
};

}  // namespace engine

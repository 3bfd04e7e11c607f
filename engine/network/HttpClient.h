#pragma once
// The engine's HTTP client, on libcurl. One worker thread moves the bytes of
// every exchange; each completion is delivered on the main thread, inside
// the frame loop: while requests are pending the client keeps a per-frame
// update on the director's scheduler that runs the callbacks of the
// exchanges that have ended, in the order they ended.
//
// Cookies are kept, when enabled, in one cookie file that is read on the
// first exchange and rewritten whenever a reply sets a cookie, so they
// survive a restart. TLS certificates and host names are always verified.
// Only http:// and https:// URLs are fetched; redirects are not followed.
//
// destroyInstance() (also run at process exit) cancels whatever is in flight:
// the callbacks of those requests never run.
#include "engine/base/RefPtr.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class HttpRequest;

class HttpClient {
public:
    static constexpr double kDefaultConnectTimeout = 10.0;  // seconds
    static constexpr double kDefaultTimeout = 30.0;         // seconds, whole exchange
    static constexpr std::size_t kDefaultMaxResponseSize = 4 * 1024 * 1024;

    // Main thread only. Not an engine::Singleton: the first one also starts
    // libcurl and arranges the cancel at exit, and destroyInstance() from
    // inside a callback defers the delete until that callback returns.
    static HttpClient* getInstance();
    static bool hasInstance();
    static void destroyInstance();

    // Starts the exchange. The request is held until its callback has run
    // (or it is cancelled); its URL, method, headers and body are copied now.
    void send(HttpRequest* request);
    // The request's callback will not run; its exchange is dropped.
    void cancel(HttpRequest* request);
    void cancelAll();

    // Keeps cookies in this file (created readable by the owner only);
    // "" turns cookies off. Applies to requests sent from now on.
    void enableCookies(const std::string& cookieFile);
    const std::string& getCookieFilename() const { return _cookieFile; }

    // Time allowed to connect, and for the whole exchange, in seconds; values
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
    // frame's), dispatchNow(id) at once; a reply not in yet is waited for in
    // real time, up to the exchange's time-out. Replies never named stay held.
    void setScriptedDispatch(bool scripted) { _scripted = scripted; }
    void dispatchLater(std::uint64_t id);
    void dispatchNow(std::uint64_t id);

    struct Worker;
    struct Result;  // an ended exchange

private:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void shutdown();
    void updateDispatchSchedule();
    // Moves ended exchanges from the worker into _ended (and logs its notes).
    void collectEnded();
    // Runs one ended exchange's callback; false when the client went away in it.
    bool deliver(Result& result);
    // Waits for that exchange to end (scripted delivery) and runs its callback.
    bool deliverScripted(std::uint64_t id);

    std::unique_ptr<Worker> _worker;
    RefMap<std::uint64_t, HttpRequest> _pending;
    std::vector<std::uint64_t> _pendingFailures;  // sent while libcurl is unavailable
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

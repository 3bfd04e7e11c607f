/*
 * Runs HTTP exchanges and hands their outcomes to callbacks on the main thread. send() copies the
 * request into a Job; a transport registered for its URL answers at once, otherwise a worker
 * thread runs it through libcurl. Either way the Result reaches _ended, and dispatchResponses(),
 * called by the Director's scheduler, passes it to deliver(). _pending holds a request until it is
 * delivered or cancelled, so a Result without an entry there is dropped. The threads share only
 * the Worker's queues, under its mutex. A client destroyed inside a callback is deleted once that
 * callback has returned.
 */
#include "engine/network/HttpClient.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/HttpTransport.h"
#include "engine/platform/SharedLibrary.h"

// Types and constants only: libcurl itself is opened at run time (below).
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

// Outcome of one exchange. The worker leaves url and cookieFile empty and collectEnded() fills
// them in from _results; exchangeInProcess() sets them itself.
struct HttpClient::Result {
    std::uint64_t id = 0;
    std::string url;
    std::string cookieFile;  // the jar its Set-Cookie lines go to ("" none)
    bool succeeded = false;
    long code = 0;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::string error;
};

// What an exchange needs of its request, copied on the main thread at send().
struct HttpClient::Job {
    // Ties the exchange to its entries in _pending and _results; the worker knows a request by
    // this number alone.
    std::uint64_t id = 0;
    std::string url;
    HttpRequest::Type type = HttpRequest::Type::GET;
    std::vector<std::string> headers;
    std::string body;
    std::string caFile;
    long connectTimeoutMs = 0;
    long timeoutMs = 0;
    std::size_t maxResponseSize = 0;
};


namespace {

HttpClient* s_instance = nullptr;

// libcurl's functions, from the library opened the first time an exchange
// goes over the network: a process that only speaks to services in its own
// process never loads it, nor the TLS and other libraries it pulls in.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
};

// Filled by curlReady() before the first Worker is made and not changed afterwards, so the worker
// thread reads it without a lock.
CurlApi s_curl;
bool s_curlTried = false;
std::string s_curlError;  // why libcurl is not available ("" when it is)

// Opens and starts libcurl once; false (with s_curlError, logged once) when
// it cannot be had.
bool curlReady() {
    // A failure is remembered as well: later requests fail at once, without trying to open the
    // library again.
    if (s_curlTried) return s_curlError.empty();
    s_curlTried = true;
    static SharedLibrary* library = new SharedLibrary("libcurl.so.4");  // kept to the end of the process
    bool bound = library->isOpen();
    CurlApi& c = s_curl;
    // The chain stops at the first function that is not found. A partly filled table is not used,
    // since send() makes no worker when this fails.
    bound = bound && library->bind(c.global_init, "curl_global_init") && library->bind(c.easy_init, "curl_easy_init") &&
            library->bind(c.easy_cleanup, "curl_easy_cleanup") && library->bind(c.easy_setopt, "curl_easy_setopt") &&
            library->bind(c.easy_getinfo, "curl_easy_getinfo") && library->bind(c.easy_strerror, "curl_easy_strerror") &&
            library->bind(c.slist_append, "curl_slist_append") &&
            library->bind(c.slist_free_all, "curl_slist_free_all") && library->bind(c.multi_init, "curl_multi_init") &&
            library->bind(c.multi_cleanup, "curl_multi_cleanup") &&
            library->bind(c.multi_add_handle, "curl_multi_add_handle") &&
            library->bind(c.multi_remove_handle, "curl_multi_remove_handle") &&
            library->bind(c.multi_perform, "curl_multi_perform") &&
            library->bind(c.multi_info_read, "curl_multi_info_read") && library->bind(c.multi_poll, "curl_multi_poll") &&
            library->bind(c.multi_wakeup, "curl_multi_wakeup");
    if (!bound) {
        s_curlError = "libcurl cannot be opened (" + library->error() + ")";
    } else if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        s_curlError = "libcurl could not be started";
    }
    if (!s_curlError.empty())
        logError("HttpClient: %s; every request to a service outside this process fails as if it could not be reached",
                 s_curlError.c_str());
    return s_curlError.empty();
}

// Completions run before the game's own per-frame updates.
constexpr int kDispatchPriority = -100;

using Result = HttpClient::Result;
using Job = HttpClient::Job;

// Only the text is lowered, so prefix must be given in lower case: "Expect: x" matches "expect:",
// but nothing with a capital E would match "Expect:".
bool startsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// One exchange on the worker thread.
struct Transfer {
    // Has to live as long as the easy handle: libcurl reads the URL's options once, but sends the
    // POST body straight from job.body.
    Job job;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<char> body;
    std::vector<std::string> headers;
    // Counts every header block of the exchange, also those that onHeader() has dropped again, so
    // a long run of interim replies meets the limit too.
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    // libcurl writes its detailed message here while the transfer runs; it stays empty when there
    // is none.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The handle goes first, as it still refers to the header list. Its multi handle must have let
    // go of it before this.
    ~Transfer() {
        if (easy) s_curl.easy_cleanup(easy);
        if (headerList) s_curl.slist_free_all(headerList);
    }

    // Called by libcurl for each piece of the body; returning anything but n aborts the transfer.
    // With a limit of 1000 bytes and 900 held, a piece of 200 is refused as a whole. This also
    // bounds replies that do not announce their length.
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t n = size * count;
        if (t->body.size() + n > t->job.maxResponseSize) {
            t->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        t->body.insert(t->body.end(), data, data + n);
        return n;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t n = size * count;
        t->headerBytes += n;
        // The limit for the body is applied to the headers separately, so a reply may hold up to
        // that much of each.
        if (t->headerBytes > t->job.maxResponseSize) {
            t->tooLarge = true;
            return 0;
        }
        // data is not zero-terminated, so the length has to be given.
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // The blank line that ends a block is not stored, but it must still be reported as
        // consumed or the transfer would stop.
        if (line.empty()) return n;
        // A new status line (after "100 Continue") starts a new header block.
        if (line.compare(0, 5, "HTTP/") == 0) t->headers.clear();
        t->headers.push_back(std::move(line));
        return n;
    }
};

bool hasLineBreak(const std::string& text) {
    // The length 3 is needed: without it the string would end at the zero byte, and that byte
    // would not be searched for.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The line with every line break and zero byte taken out: it stays one header
// line (a device's user agent may hold such characters).
std::string withoutLineBreaks(const std::string& line) {
    std::string out;
    for (char c : line)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

// libcurl drops a header line whose value is empty ("Name:"), and drops its
// own header of that name with it. Written "Name;" it goes out as "Name:"
// with an empty value, as the caller wrote it.
std::string asSentLine(const std::string& line) {
    // "X-Empty:" becomes "X-Empty;". A line with a value, without a colon or with nothing before
    // the colon is returned as it is.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return line;
    if (line.find_first_not_of(" \t", colon + 1) != std::string::npos) return line;
    return line.substr(0, colon) + ";";
}

}  // namespace

// The worker thread and its curl multi handle, made when the first exchange
// goes over the network. The main thread talks to it through the queues
// under mutex, and wakes it with curl_multi_wakeup.
struct HttpClient::Worker {
    CURLM* multi = nullptr;
    std::thread thread;

    // Guards the three queues and stop. multi_wakeup() is called outside it, as libcurl allows
    // that call from any thread.
    std::mutex mutex;
    std::vector<Job> incoming;
    std::vector<std::uint64_t> cancelled;
    std::vector<Result> completed;
    bool stop = false;

    // Worker thread only.
    std::vector<std::unique_ptr<Transfer>> transfers;

    Worker() {
        multi = s_curl.multi_init();
        if (multi) thread = std::thread([this] { run(); });
    }

    // The order matters: stop is set before the wake-up so that the woken loop sees it, and the
    // multi handle is freed after the join because run() uses it until it returns.
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        if (multi) s_curl.multi_wakeup(multi);
        if (thread.joinable()) thread.join();
        if (multi) s_curl.multi_cleanup(multi);
    }

    void post(Job job) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            incoming.push_back(std::move(job));
        }
        // Ends the wait in multi_poll(), which could otherwise hold the job back for up to a
        // second. A wake-up sent between two waits is not lost: the next one returns at once.
        s_curl.multi_wakeup(multi);
    }

    // Only asks the worker to drop the transfer. A result that is already in completed stays
    // there, and collectEnded() discards it.
    void cancel(std::uint64_t id) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled.push_back(id);
        }
        s_curl.multi_wakeup(multi);
    }

    // Swapping keeps the lock short and leaves an empty queue behind, so each result is taken
    // once.
    std::vector<Result> takeCompleted() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Result> out;
        out.swap(completed);
        return out;
    }

    void complete(Result result) {
        std::lock_guard<std::mutex> lock(mutex);
        completed.push_back(std::move(result));
    }

    // Each round takes over the queues, drops cancelled transfers, starts new ones, lets libcurl
    // work, collects what has ended and then waits. The lock covers only the first step, so the
    // main thread does not wait for the network.
    void run() {
        for (;;) {
            std::vector<Job> jobs;
            std::vector<std::uint64_t> drop;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop) break;
                // Both queues are taken under one lock. A cancel is posted after its job, so the
                // job is either in this same batch or was taken in an earlier round.
                jobs.swap(incoming);
                drop.swap(cancelled);
            }
            for (std::uint64_t id : drop) removeTransfer(id);
            for (Job& job : jobs) {
                // Cancelled before it started: never sent.
                if (std::find(drop.begin(), drop.end(), job.id) == drop.end()) start(std::move(job));
            }

            int running = 0;
            s_curl.multi_perform(multi, &running);
            int left = 0;
            // Several transfers may end in one round, so messages are read until none is left. The
            // handle and the result are passed by value, since msg is no longer valid once
            // finish() has removed the handle.
            while (CURLMsg* msg = s_curl.multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            // Returns early on network activity, a libcurl timer or a wake-up; 1000 ms is only the
            // longest wait.
            s_curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Cancelled at shutdown: no results for these.
        for (auto& t : transfers) s_curl.multi_remove_handle(multi, t->easy);
        // Frees the easy handles, which the loop above has taken out of the multi handle.
        transfers.clear();
    }

    void removeTransfer(std::uint64_t id) {
        auto it = std::find_if(transfers.begin(), transfers.end(), [&](auto& t) { return t->job.id == id; });
        // Not finding the id is normal: the transfer may have ended before the cancel came in.
        if (it == transfers.end()) return;
        s_curl.multi_remove_handle(multi, (*it)->easy);
        transfers.erase(it);
    }

    // Reports a transfer that could not start the way finished ones are reported, with code 0, so
    // that the main thread needs no separate path.
    void fail(std::uint64_t id, std::string error) {
        Result r;
        r.id = id;
        r.error = std::move(error);
        complete(std::move(r));
    }

    void start(Job job) {
        // On the heap, because libcurl is given pointers to this object and its buffers, which
        // must stay put when the vector of transfers grows.
        auto t = std::make_unique<Transfer>();
        t->job = std::move(job);
        t->easy = s_curl.easy_init();
        if (!t->easy) {
            fail(t->job.id, "cannot start a transfer (out of memory)");
            return;
        }
        CURL* e = t->easy;
        // Refers to the stored copy; the parameter has been moved from.
        const Job& j = t->job;
        // The function takes variable arguments, so nothing converts them: numbers must be passed
        // as long, and the large sizes as curl_off_t.
        auto set = s_curl.easy_setopt;
        set(e, CURLOPT_PRIVATE, t.get());
        set(e, CURLOPT_URL, j.url.c_str());
        set(e, CURLOPT_PROTOCOLS_STR, "http,https");
        set(e, CURLOPT_NOSIGNAL, 1L);
        set(e, CURLOPT_CONNECTTIMEOUT_MS, j.connectTimeoutMs);
        set(e, CURLOPT_TIMEOUT_MS, j.timeoutMs);
        set(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(j.maxResponseSize));
        set(e, CURLOPT_SSL_VERIFYPEER, 1L);
        set(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without a file of its own the request uses the certificate store libcurl is set up with.
        if (!j.caFile.empty()) set(e, CURLOPT_CAINFO, j.caFile.c_str());
        set(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        set(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        set(e, CURLOPT_WRITEDATA, t.get());
        set(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        set(e, CURLOPT_HEADERDATA, t.get());

        bool hasExpect = false;
        for (const std::string& line : j.headers) {
            // An Expect line from the caller is kept, and the empty one that suppresses the header
            // is then not added.
            if (startsWithNoCase(line, "expect:")) hasExpect = true;
            // libcurl copies the text, so the temporary string may go away after the call.
            t->headerList = s_curl.slist_append(t->headerList, asSentLine(line).c_str());
        }
        // No "100 Continue" round trip before larger bodies.
        if (!hasExpect) t->headerList = s_curl.slist_append(t->headerList, "Expect:");
        set(e, CURLOPT_HTTPHEADER, t->headerList);

        // The size is set explicitly so that a body with zero bytes is sent whole. The body itself
        // is not copied by libcurl; it stays in t->job for the length of the transfer.
        if (j.type == HttpRequest::Type::POST) {
            set(e, CURLOPT_POST, 1L);
            set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(j.body.size()));
            set(e, CURLOPT_POSTFIELDS, j.body.c_str());
        } else {
            set(e, CURLOPT_HTTPGET, 1L);
        }

        if (s_curl.multi_add_handle(multi, e) != CURLM_OK) {
            // Returning destroys t, which frees the handle and the header list.
            fail(t->job.id, "cannot start a transfer");
            return;
        }
        transfers.push_back(std::move(t));
    }

    // Turns an ended transfer into a Result. The private pointer set in start() leads back to the
    // Transfer, and the search confirms it is still in the list.
    void finish(CURL* easy, CURLcode code) {
        char* privateData = nullptr;
        s_curl.easy_getinfo(easy, CURLINFO_PRIVATE, &privateData);
        auto* t = reinterpret_cast<Transfer*>(privateData);
        auto it = std::find_if(transfers.begin(), transfers.end(), [&](auto& p) { return p.get() == t; });
        if (it == transfers.end()) return;
        // Ownership moves out before the entry is erased; otherwise erasing would free the handle
        // that is still asked for its status below.
        std::unique_ptr<Transfer> owned = std::move(*it);
        transfers.erase(it);
        s_curl.multi_remove_handle(multi, easy);

        Result r;
        r.id = owned->job.id;
        s_curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.code);
        // Checked first, because a callback that refused data makes libcurl report a write error,
        // which would hide the real reason.
        if (owned->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "the reply is larger than the limit of " + std::to_string(owned->job.maxResponseSize) + " bytes";
        } else if (code != CURLE_OK) {
            r.error = s_curl.easy_strerror(code);
            // The general text for the code comes first, then the details from the buffer if
            // libcurl gave some.
            if (owned->errorBuffer[0]) r.error += std::string(": ") + owned->errorBuffer;
        } else if (r.code < 200 || r.code > 299) {
            r.error = "HTTP status " + std::to_string(r.code);
        } else {
            r.succeeded = true;
        }
        // Body and headers are also passed on for a failure such as status 404, so the callback
        // can read the service's answer. An oversized reply is handed over without either.
        if (!owned->tooLarge) {
            r.body = std::move(owned->body);
            r.headers = std::move(owned->headers);
        }
        owned.reset();
        complete(std::move(r));
    }
};

HttpClient* HttpClient::getInstance() {
    if (s_instance) {
        // A director made after the requests were sent still delivers them.
        if (!s_instance->_pending.empty()) s_instance->updateDispatchSchedule();
        return s_instance;
    }
    // Arranged once per process, even if the client is destroyed and made anew; the handler does
    // nothing when there is no client.
    static bool atExitArranged = false;
    if (!atExitArranged) {
        atExitArranged = true;
        // Exchanges still in flight at exit are cancelled before the
        // process tears down.
        std::atexit([] { HttpClient::destroyInstance(); });
    }
    s_instance = new HttpClient();
    return s_instance;
}

bool HttpClient::hasInstance() { return s_instance != nullptr; }

void HttpClient::destroyInstance() {
    HttpClient* client = s_instance;
    if (!client) return;
    // Cleared before the shutdown, so that a callback still running gets a new client from
    // getInstance() and not the one being taken down.
    s_instance = nullptr;
    client->shutdown();
    if (client->_dispatching)
        client->_deleteAfterDispatch = true;  // deleted once the running callback returns
    else
        delete client;
}

HttpClient::HttpClient() : _jar(std::make_unique<CookieJar>()) {}

// After destroyInstance() this is a second shutdown, which finds the worker gone and nothing
// pending.
HttpClient::~HttpClient() { shutdown(); }

void HttpClient::shutdown() {
    // The scheduled function captures this, so it must be gone before the client is.
    if (Director::hasInstance()) Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    _worker.reset();  // stops and joins the worker, cancelling what is in flight
    _pending.clear();
}

void HttpClient::setTransport(const std::string& baseUrl, std::shared_ptr<HttpTransport> transport) {
    auto it = std::find_if(_transports.begin(), _transports.end(), [&](const auto& t) { return t.first == baseUrl; });
    // Erasing and appending puts a replaced entry last, which counts because transportFor() takes
    // the first match. A null transport only removes the entry, and an empty base is not stored
    // because it would match every URL.
    if (it != _transports.end()) _transports.erase(it);
    if (transport && !baseUrl.empty()) _transports.emplace_back(baseUrl, std::move(transport));
}

bool HttpClient::isInProcess(const std::string& url) const { return transportFor(url) != nullptr; }

HttpTransport* HttpClient::transportFor(const std::string& url) const {
    for (const auto& [base, transport] : _transports)
        if (url.compare(0, base.size(), base) == 0) return transport.get();
    return nullptr;
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    if (_deleteAfterDispatch) return;  // shut down from inside a callback
    // Counts accepted sends only, in their order. dispatchNow() and dispatchLater() name a reply
    // by this number.
    std::uint64_t id = _nextId++;
    _pending.insert(id, request);

    Job job;
    job.id = id;
    job.url = request->getUrl();
    job.type = request->getRequestType();
    job.headers = request->getHeaders();
    job.body = request->getRequestDataString();
    job.caFile = _caFile;
    // Seconds to whole milliseconds: 2.5 becomes 2500.
    job.connectTimeoutMs = static_cast<long>(_connectTimeout * 1000.0);
    job.timeoutMs = static_cast<long>(_timeout * 1000.0);
    job.maxResponseSize = _maxResponseSize;
    // A break inside a line would start another header, so such lines are joined up before either
    // way of sending sees them. The warning is given once per client.
    for (std::string& line : job.headers) {
        if (!hasLineBreak(line)) continue;
        line = withoutLineBreaks(line);
        if (!_warnedLineBreak) {
            _warnedLineBreak = true;
            logWarning("HttpClient: a header line held a line break or a zero byte; it is sent with them removed");
        }
    }
    // The cookie file is read on the first exchange that keeps cookies.
    if (!_cookieFile.empty()) {
        _jar->useFile(_cookieFile);
        // Chosen at the time of sending; cookies from a reply that comes in later go out with the
        // next request only.
        const std::string cookies = _jar->headerFor(job.url);
        if (!cookies.empty()) job.headers.push_back("Cookie: " + cookies);
    }

    // The exchange runs to its end inside this call, but the callback still waits for the next
    // dispatch, as it does for one over the network.
    if (HttpTransport* transport = transportFor(job.url)) {
        exchangeInProcess(*transport, job);
    } else if (curlReady() && (_worker || (_worker = std::make_unique<Worker>())->multi)) {
        // Noted before the job is moved away. The file name is kept per request because
        // enableCookies() may name another file while the exchange is under way.
        _results[id] = {job.url, _cookieFile};
        _worker->post(std::move(job));
    } else {
        // Delivered like any other failure, on the next dispatch.
        Result r;
        r.id = id;
        r.error = s_curlError.empty() ? "Couldn't connect to server (the HTTP client could not start a transfer)"
                                      : "Couldn't connect to server (" + s_curlError + ")";
        _ended.push_back(std::move(r));
    }
    updateDispatchSchedule();
}

// Runs the exchange on the calling thread and queues its Result. Limits, error texts and cookies
// are treated as for the network, so a callback sees the same kind of outcome.
void HttpClient::exchangeInProcess(HttpTransport& transport, const Job& job) {
    HttpTransport::Request request;
    request.type = job.type;
    request.url = job.url;
    request.headers = job.headers;
    request.body = job.body;
    HttpTransport::Reply reply;
    // An exception of the service becomes a failed reply, so it does not escape through send().
    try {
        reply = transport.exchange(request);
    } catch (const std::exception& e) {
        reply = HttpTransport::Reply();
        reply.error = std::string("the in-process service failed: ") + e.what();
    }
    Result r;
    r.id = job.id;
    r.url = job.url;
    r.cookieFile = _cookieFile;
    r.code = reply.status;
    std::size_t headerBytes = 0;
    // Adds 2 for each line's "\r\n", since onHeader() counts the line ends as well.
    for (const std::string& line : reply.headers) headerBytes += line.size() + 2;
    // Status 0 stands for no reply at all; the service's own error text is used if it gave one.
    if (reply.status == 0) {
        r.error = reply.error.empty() ? "no reply" : reply.error;
    } else if (reply.body.size() > job.maxResponseSize || headerBytes > job.maxResponseSize) {
        r.error = "the reply is larger than the limit of " + std::to_string(job.maxResponseSize) + " bytes";
    } else {
        r.succeeded = reply.status >= 200 && reply.status <= 299;
        if (!r.succeeded) r.error = "HTTP status " + std::to_string(reply.status);
        r.body.assign(reply.body.begin(), reply.body.end());
        r.headers = std::move(reply.headers);
        // Done here because this Result does not pass through collectEnded(). Replies with an
        // error status may set cookies too.
        takeCookies(r);
    }
    _ended.push_back(std::move(r));
}

void HttpClient::takeCookies(const Result& r) {
    // An empty name means cookies were off when the request was sent. If the jar has since moved
    // to another file, the reply's cookies are dropped so that they do not end up in the wrong
    // one.
    if (r.cookieFile.empty() || r.cookieFile != _jar->file()) return;
    _jar->takeReplyHeaders(r.url, r.headers);
}

void HttpClient::cancel(HttpRequest* request) {
    // The same request may have been sent more than once, and each send has its own id. They are
    // gathered first because the loop below erases from _pending.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, held] : _pending)
        if (held == request) ids.push_back(id);
    for (std::uint64_t id : ids) {
        // An entry in _results means the exchange went to the worker and has not been collected.
        // In other cases removing it from _pending is enough: deliver() then finds no request and
        // calls nothing.
        if (_worker && _results.erase(id)) _worker->cancel(id);
        _pending.erase(id);
    }
    updateDispatchSchedule();
}

void HttpClient::cancelAll() {
    auto pending = std::move(_pending);  // released when this returns
    // A container that was moved from is not certain to be empty.
    _pending.clear();
    if (_worker)
        for (const auto& entry : pending)
            if (_results.erase(entry.first)) _worker->cancel(entry.first);
    updateDispatchSchedule();
}

// Takes effect with the next send(); an empty name turns cookies off.
void HttpClient::enableCookies(const std::string& cookieFile) { _cookieFile = cookieFile; }

void HttpClient::setTimeoutForConnect(double seconds) {
    // The comparison also refuses a NaN, which is greater than nothing.
    if (seconds > 0)
        _connectTimeout = seconds;
    else
        logWarning("HttpClient: a connect time-out of %g s is refused; it stays %g s", seconds, _connectTimeout);
}

void HttpClient::setTimeout(double seconds) {
    // 0 has to be refused, as libcurl takes a total time-out of 0 to mean no limit.
    if (seconds > 0)
        _timeout = seconds;
    else
        logWarning("HttpClient: a time-out of %g s is refused; it stays %g s", seconds, _timeout);
}

void HttpClient::setMaxResponseSize(std::size_t bytes) {
    // With a limit of 0 onBody() would abort on the first byte.
    if (bytes > 0)
        _maxResponseSize = bytes;
    else
        logWarning("HttpClient: a response size limit of 0 is refused; it stays %zu bytes", _maxResponseSize);
}

void HttpClient::collectEnded() {
    if (!_worker) return;
    for (Result& r : _worker->takeCompleted()) {
        auto it = _results.find(r.id);
        if (it == _results.end()) continue;  // cancelled meanwhile
        // The worker sent these back empty; from here on the Result looks like one made by
        // exchangeInProcess().
        r.url = std::move(it->second.first);
        r.cookieFile = std::move(it->second.second);
        _results.erase(it);
        // The jar takes a reply's cookies as soon as the reply is in.
        takeCookies(r);
        _ended.push_back(std::move(r));
    }
}
// Hands one Result to its request's callback. False means the callback shut the client down: the
// caller must then delete it and touch no member afterwards.
bool HttpClient::deliver(Result& r) {
    // Holds the request through the callback, after its entry in _pending is gone.
    RefPtr<HttpRequest> request = _pending.at(r.id);
    if (!request) return true;  // cancelled meanwhile
    // Removed before the callback runs, so a callback that cancels or sends the same request again
    // does not meet this finished exchange.
    _pending.erase(r.id);
    if (_observer) _observer(r.id);

    auto* response = new HttpResponse(request);
    response->setSucceed(r.succeeded);
    response->setResponseCode(r.code);
    response->setResponseData(std::move(r.body));
    response->setResponseHeaders(std::move(r.headers));
    response->setErrorBuffer(std::move(r.error));
    // A copy, so the function being run stays alive even if the request is given another callback
    // meanwhile.
    HttpRequest::Callback callback = request->getResponseCallback();
    if (callback) callback(this, response);
    // Drops the reference held since new; a callback that wants the response for longer must
    // retain it.
    response->release();
    return !_deleteAfterDispatch;
}

// Delivers the reply with this id, blocking the calling thread until it is in. Connect and total
// time-outs of 10 and 30 seconds make it give up after 45. The result is that of deliver().
bool HttpClient::deliverScripted(std::uint64_t id) {
    auto found = [&] {
        return std::find_if(_ended.begin(), _ended.end(), [id](const Result& r) { return r.id == id; });
    };
    // A recorded reply may not be in yet: wait for it as the player did.
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(_connectTimeout + _timeout + 5);
    auto it = found();
    // Also ends when the request is no longer pending, since a cancelled one would be waited for
    // in vain.
    while (it == _ended.end() && _pending.at(id) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        collectEnded();
        it = found();
    }
    if (it == _ended.end()) {
        logWarning("HttpClient: the reply to request %llu that the replay hands over never came",
                   static_cast<unsigned long long>(id));
        // The client itself is still there, so the caller goes on with the next id.
        return true;
    }
    // Taken out before delivery, because a callback that sends a request may add to _ended and so
    // invalidate the iterator.
    Result r = std::move(*it);
    _ended.erase(it);
    return deliver(r);
}

// Only queues the id; dispatchResponses() hands it over when the client is scripted.
void HttpClient::dispatchLater(std::uint64_t id) {
    _script.push_back(id);
    updateDispatchSchedule();
}

void HttpClient::dispatchNow(std::uint64_t id) {
    // A call from inside a callback is ignored, so deliveries do not nest.
    if (_dispatching) return;
    _dispatching = true;
    collectEnded();
    bool alive = deliverScripted(id);
    if (!alive) {
        // Completes a destroyInstance() made in the callback; returning at once keeps the deleted
        // object from being used.
        delete this;
        return;
    }
    _dispatching = false;
    updateDispatchSchedule();
}

void HttpClient::dispatchResponses() {
    if (_dispatching) return;
    collectEnded();
    _dispatching = true;
    bool alive = true;
    if (_scripted) {
        // An id that a callback adds during this loop is still handled in the same pass.
        while (alive && !_script.empty()) {
            std::uint64_t id = _script.front();
            _script.pop_front();
            alive = deliverScripted(id);
        }
    } else {
        std::vector<Result> results;
        // Works on a separate list: a callback that sends to an in-process service adds to _ended,
        // and its reply then waits for the next dispatch instead of changing the list being
        // walked.
        results.swap(_ended);
        for (Result& r : results)
            if (!(alive = deliver(r))) break;
    }
    if (!alive) {
        delete this;
        return;
    }
    _dispatching = false;
    updateDispatchSchedule();
}

// Keeps the per-frame update scheduled exactly while something is pending or scripted, so it may
// be called after any change. Without a Director nothing is scheduled; getInstance() tries again
// later if requests are waiting.
void HttpClient::updateDispatchSchedule() {
    if (!Director::hasInstance()) return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // _ended is not looked at: a result left there without a pending request belongs to a
    // cancelled one and needs no dispatch.
    bool wanted = !_pending.empty() || !_script.empty();
    bool scheduled = scheduler->isUpdateScheduled(this);
    if (wanted && !scheduled)
        scheduler->scheduleUpdate(this, kDispatchPriority, false, [this](float) { dispatchResponses(); });
    else if (!wanted && scheduled)
        scheduler->unscheduleUpdate(this);
}

}  // namespace engine

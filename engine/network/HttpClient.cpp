#include "engine/network/HttpClient.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

struct HttpClient::Result {
    std::uint64_t id = 0;
    bool succeeded = false;
    long code = 0;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::string error;
};

namespace {

HttpClient* s_instance = nullptr;
std::once_flag s_curlInit;
bool s_curlReady = false;

// Completions run before the game's own per-frame updates.
constexpr int kDispatchPriority = -100;

// What the worker needs of one request, copied on the main thread at send().
struct Job {
    std::uint64_t id = 0;
    std::string url;
    HttpRequest::Type type = HttpRequest::Type::GET;
    std::vector<std::string> headers;
    std::string body;
    std::string cookieFile;
    std::string caFile;
    long connectTimeoutMs = 0;
    long timeoutMs = 0;
    std::size_t maxResponseSize = 0;
};

using Result = HttpClient::Result;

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
    Job job;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    bool setsCookie = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }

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
        if (t->headerBytes > t->job.maxResponseSize) {
            t->tooLarge = true;
            return 0;
        }
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty()) return n;
        // A new status line (after "100 Continue") starts a new header block.
        if (line.compare(0, 5, "HTTP/") == 0) t->headers.clear();
        if (startsWithNoCase(line, "set-cookie:")) t->setsCookie = true;
        t->headers.push_back(std::move(line));
        return n;
    }
};

bool hasLineBreak(const std::string& text) {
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

// True when every line of a cookie file is blank, a comment or a cookie of
// the Netscape format (six or seven tab-separated fields, as libcurl writes
// them). libcurl skips what it cannot read, and would drop it on the next write.
bool cookieFileIsSound(const std::string& text) {
    if (text.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#HttpOnly_", 0) == 0) line = line.substr(10);
        else if (line.empty() || line[0] == '#') continue;
        size_t fields = static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
        if (fields != 6 && fields != 7) return false;
    }
    return true;
}

// libcurl drops a header line whose value is empty ("Name:"), and drops its
// own header of that name with it. Written "Name;" it goes out as "Name:"
// with an empty value, as the caller wrote it.
std::string asSentLine(const std::string& line) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return line;
    if (line.find_first_not_of(" \t", colon + 1) != std::string::npos) return line;
    return line.substr(0, colon) + ";";
}

}  // namespace

// The worker thread and its curl multi handle. The main thread talks to it
// through the queues under _mutex, and wakes it with curl_multi_wakeup.
struct HttpClient::Worker {
    CURLM* multi = nullptr;
    std::thread thread;

    std::mutex mutex;
    std::vector<Job> incoming;
    std::vector<std::uint64_t> cancelled;
    std::vector<Result> completed;
    std::vector<std::string> notes;  // warnings, logged on the main thread
    bool warnedLineBreak = false;    // the header clean-up is logged once
    bool stop = false;

    // Worker thread only.
    std::vector<std::unique_ptr<Transfer>> transfers;
    CURLSH* share = nullptr;  // the cookie jar shared by every transfer
    CURL* jar = nullptr;      // loads and writes the cookie file
    std::string jarFile;

    Worker() {
        multi = curl_multi_init();
        if (multi) thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        if (multi) curl_multi_wakeup(multi);
        if (thread.joinable()) thread.join();
        if (multi) curl_multi_cleanup(multi);
    }

    void post(Job job) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            incoming.push_back(std::move(job));
        }
        if (multi) curl_multi_wakeup(multi);
    }

    void cancel(std::uint64_t id) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled.push_back(id);
        }
        if (multi) curl_multi_wakeup(multi);
    }

    std::vector<Result> takeCompleted(std::vector<std::string>* lines) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Result> out;
        out.swap(completed);
        lines->swap(notes);
        return out;
    }

    // The engine's log belongs to the main thread: lines wait for the next dispatch.
    void note(std::string line) {
        std::lock_guard<std::mutex> lock(mutex);
        notes.push_back(std::move(line));
    }

    void complete(Result result) {
        std::lock_guard<std::mutex> lock(mutex);
        completed.push_back(std::move(result));
    }

    void run() {
        for (;;) {
            std::vector<Job> jobs;
            std::vector<std::uint64_t> drop;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop) break;
                jobs.swap(incoming);
                drop.swap(cancelled);
            }
            for (std::uint64_t id : drop) removeTransfer(id);
            for (Job& job : jobs) {
                // Cancelled before it started: never sent.
                if (std::find(drop.begin(), drop.end(), job.id) == drop.end()) start(std::move(job));
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Cancelled at shutdown: no results for these.
        for (auto& t : transfers) curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        closeJar();
    }

    void removeTransfer(std::uint64_t id) {
        auto it = std::find_if(transfers.begin(), transfers.end(), [&](auto& t) { return t->job.id == id; });
        if (it == transfers.end()) return;
        curl_multi_remove_handle(multi, (*it)->easy);
        transfers.erase(it);
    }

    void fail(std::uint64_t id, std::string error) {
        Result r;
        r.id = id;
        r.error = std::move(error);
        complete(std::move(r));
    }

    // Opens the cookie jar of this file, writing out and dropping any other.
    bool useJar(const std::string& file) {
        if (jar && file == jarFile) return true;
        closeJar();
        keepDamagedCookieFile(file);
        share = curl_share_init();
        jar = curl_easy_init();
        if (!share || !jar) {
            closeJar();
            return false;
        }
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_easy_setopt(jar, CURLOPT_SHARE, share);
        curl_easy_setopt(jar, CURLOPT_COOKIEFILE, file.c_str());
        curl_easy_setopt(jar, CURLOPT_COOKIEJAR, file.c_str());
        curl_easy_setopt(jar, CURLOPT_COOKIELIST, "RELOAD");
        jarFile = file;
        return true;
    }

    // A cookie file libcurl cannot read in full would lose its unreadable
    // part at the next write: a copy is kept beside it first, with one line.
    void keepDamagedCookieFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cookieFileIsSound(text)) return;
        const std::string copy = file + ".bad";
        int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool kept = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                    ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        note(kept ? "HttpClient: the cookie file " + file + " could not be read in full; kept a copy as " + copy
                  : "HttpClient: the cookie file " + file + " could not be read in full, nor a copy kept as " + copy);
    }

    void flushJar() {
        if (!jar) return;
        // The cookie file holds the session: keep it private to the owner.
        // curl replaces the file by renaming a copy made with its mode.
        int fd = ::open(jarFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        } else {
            note("HttpClient: cannot write the cookie file " + jarFile);
        }
        curl_easy_setopt(jar, CURLOPT_COOKIELIST, "FLUSH");
    }

    void closeJar() {
        if (jar) {
            flushJar();
            // Written just now: cleaning up need not write it again.
            curl_easy_setopt(jar, CURLOPT_COOKIEJAR, nullptr);
            curl_easy_cleanup(jar);
            jar = nullptr;
        }
        if (share) {
            curl_share_cleanup(share);
            share = nullptr;
        }
        jarFile.clear();
    }

    void start(Job job) {
        for (std::string& line : job.headers) {
            if (!hasLineBreak(line)) continue;
            line = withoutLineBreaks(line);
            if (!warnedLineBreak) {
                warnedLineBreak = true;
                note("HttpClient: a header line held a line break or a zero byte; it is sent with them removed");
            }
        }
        auto t = std::make_unique<Transfer>();
        t->job = std::move(job);
        t->easy = curl_easy_init();
        if (!t->easy) {
            fail(t->job.id, "cannot start a transfer (out of memory)");
            return;
        }
        CURL* e = t->easy;
        const Job& j = t->job;
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_URL, j.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, j.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, j.timeoutMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(j.maxResponseSize));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!j.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, j.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());

        bool hasExpect = false;
        for (const std::string& line : j.headers) {
            if (startsWithNoCase(line, "expect:")) hasExpect = true;
            t->headerList = curl_slist_append(t->headerList, asSentLine(line).c_str());
        }
        // No "100 Continue" round trip before larger bodies.
        if (!hasExpect) t->headerList = curl_slist_append(t->headerList, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        if (j.type == HttpRequest::Type::POST) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(j.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, j.body.c_str());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }

        if (!j.cookieFile.empty()) {
            if (useJar(j.cookieFile)) {
                curl_easy_setopt(e, CURLOPT_SHARE, share);
                curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
            } else {
                note("HttpClient: cookies are off for this request (cannot open the cookie jar " + j.cookieFile + ")");
            }
        }

        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            fail(t->job.id, "cannot start a transfer");
            return;
        }
        transfers.push_back(std::move(t));
    }

    void finish(CURL* easy, CURLcode code) {
        char* privateData = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &privateData);
        auto* t = reinterpret_cast<Transfer*>(privateData);
        auto it = std::find_if(transfers.begin(), transfers.end(), [&](auto& p) { return p.get() == t; });
        if (it == transfers.end()) return;
        std::unique_ptr<Transfer> owned = std::move(*it);
        transfers.erase(it);
        curl_multi_remove_handle(multi, easy);

        Result r;
        r.id = owned->job.id;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.code);
        if (owned->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "the reply is larger than the limit of " + std::to_string(owned->job.maxResponseSize) + " bytes";
        } else if (code != CURLE_OK) {
            r.error = curl_easy_strerror(code);
            if (owned->errorBuffer[0]) r.error += std::string(": ") + owned->errorBuffer;
        } else if (r.code < 200 || r.code > 299) {
            r.error = "HTTP status " + std::to_string(r.code);
        } else {
            r.succeeded = true;
        }
        if (!owned->tooLarge) {
            r.body = std::move(owned->body);
            r.headers = std::move(owned->headers);
        }
        // Write the jar out as soon as a reply has changed it.
        if (owned->setsCookie && jar && owned->job.cookieFile == jarFile) flushJar();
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
    {
        std::call_once(s_curlInit, [] {
            s_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
            // Exchanges still in flight at exit are cancelled before the
            // process tears down.
            std::atexit([] { HttpClient::destroyInstance(); });
        });
        s_instance = new HttpClient();
    }
    return s_instance;
}

bool HttpClient::hasInstance() { return s_instance != nullptr; }

void HttpClient::destroyInstance() {
    HttpClient* client = s_instance;
    if (!client) return;
    s_instance = nullptr;
    client->shutdown();
    if (client->_dispatching)
        client->_deleteAfterDispatch = true;  // deleted once the running callback returns
    else
        delete client;
}

HttpClient::HttpClient() {
    if (s_curlReady) _worker = std::make_unique<Worker>();
    if (!_worker || !_worker->multi) logError("HttpClient: libcurl could not be started; every request will fail");
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::shutdown() {
    if (Director::hasInstance()) Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    _worker.reset();  // stops and joins the worker, cancelling what is in flight
    _pending.clear();
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    if (_deleteAfterDispatch) return;  // shut down from inside a callback
    std::uint64_t id = _nextId++;
    _pending.insert(id, request);

    Job job;
    job.id = id;
    job.url = request->getUrl();
    job.type = request->getRequestType();
    job.headers = request->getHeaders();
    job.body = request->getRequestDataString();
    job.cookieFile = _cookieFile;
    job.caFile = _caFile;
    job.connectTimeoutMs = static_cast<long>(_connectTimeout * 1000.0);
    job.timeoutMs = static_cast<long>(_timeout * 1000.0);
    job.maxResponseSize = _maxResponseSize;
    if (_worker && _worker->multi) {
        _worker->post(std::move(job));
    } else {
        // Delivered like any other failure, on the next dispatch.
        _pendingFailures.push_back(id);
    }
    updateDispatchSchedule();
}

void HttpClient::cancel(HttpRequest* request) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, held] : _pending)
        if (held == request) ids.push_back(id);
    for (std::uint64_t id : ids) {
        if (_worker) _worker->cancel(id);
        _pending.erase(id);
    }
    updateDispatchSchedule();
}

void HttpClient::cancelAll() {
    auto pending = std::move(_pending);  // released when this returns
    _pending.clear();
    if (_worker)
        for (const auto& entry : pending) _worker->cancel(entry.first);
    updateDispatchSchedule();
}

void HttpClient::enableCookies(const std::string& cookieFile) { _cookieFile = cookieFile; }

void HttpClient::setTimeoutForConnect(double seconds) {
    if (seconds > 0)
        _connectTimeout = seconds;
    else
        logWarning("HttpClient: a connect time-out of %g s is refused; it stays %g s", seconds, _connectTimeout);
}

void HttpClient::setTimeout(double seconds) {
    if (seconds > 0)
        _timeout = seconds;
    else
        logWarning("HttpClient: a time-out of %g s is refused; it stays %g s", seconds, _timeout);
}

void HttpClient::setMaxResponseSize(std::size_t bytes) {
    if (bytes > 0)
        _maxResponseSize = bytes;
    else
        logWarning("HttpClient: a response size limit of 0 is refused; it stays %zu bytes", _maxResponseSize);
}

void HttpClient::collectEnded() {
    std::vector<std::string> notes;
    if (_worker) {
        std::vector<Result> results = _worker->takeCompleted(&notes);
        std::move(results.begin(), results.end(), std::back_inserter(_ended));
    }
    for (const std::string& line : notes) logText(LogLevel::Warning, line);
    for (std::uint64_t id : _pendingFailures) {
        Result r;
        r.id = id;
        r.error = "the HTTP client is not available (libcurl did not start)";
        _ended.push_back(std::move(r));
    }
    _pendingFailures.clear();
}

bool HttpClient::deliver(Result& r) {
    RefPtr<HttpRequest> request = _pending.at(r.id);
    if (!request) return true;  // cancelled meanwhile
    _pending.erase(r.id);
    if (_observer) _observer(r.id);

    auto* response = new HttpResponse(request);
    response->setSucceed(r.succeeded);
    response->setResponseCode(r.code);
    response->setResponseData(std::move(r.body));
    response->setResponseHeaders(std::move(r.headers));
    response->setErrorBuffer(std::move(r.error));
    HttpRequest::Callback callback = request->getResponseCallback();
    if (callback) callback(this, response);
    response->release();
    return !_deleteAfterDispatch;
}

bool HttpClient::deliverScripted(std::uint64_t id) {
    auto found = [&] {
        return std::find_if(_ended.begin(), _ended.end(), [id](const Result& r) { return r.id == id; });
    };
    // A recorded reply may not be in yet: wait for it as the player did.
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(_connectTimeout + _timeout + 5);
    auto it = found();
    while (it == _ended.end() && _pending.at(id) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        collectEnded();
        it = found();
    }
    if (it == _ended.end()) {
        logWarning("HttpClient: the reply to request %llu that the replay hands over never came",
                   static_cast<unsigned long long>(id));
        return true;
    }
    Result r = std::move(*it);
    _ended.erase(it);
    return deliver(r);
}

void HttpClient::dispatchLater(std::uint64_t id) {
    _script.push_back(id);
    updateDispatchSchedule();
}

void HttpClient::dispatchNow(std::uint64_t id) {
    if (_dispatching) return;
    _dispatching = true;
    collectEnded();
    bool alive = deliverScripted(id);
    if (!alive) {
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
        while (alive && !_script.empty()) {
            std::uint64_t id = _script.front();
            _script.pop_front();
            alive = deliverScripted(id);
        }
    } else {
        std::vector<Result> results;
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

void HttpClient::updateDispatchSchedule() {
    if (!Director::hasInstance()) return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    bool wanted = !_pending.empty() || !_script.empty();
    bool scheduled = scheduler->isUpdateScheduled(this);
    if (wanted && !scheduled)
        scheduler->scheduleUpdate(this, kDispatchPriority, false, [this](float) { dispatchResponses(); });
    else if (!wanted && scheduled)
        scheduler->unscheduleUpdate(this);
}

}  // namespace engine

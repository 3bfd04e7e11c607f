/*
 * Runs the connection side of an httplib server: a fixed pool of workers, a stream with time
 * limits, and the keep-alive loop. Each accepted connection is a job in Pool, and the worker that
 * takes it stays in process_and_close_socket until the connection ends. There awaitRequest waits
 * for a request's first bytes, and httplib parses and answers it through ConnectionStream. The
 * pool's queue length feeds back into awaitRequest, so idle connections give up their worker when
 * others wait.
 */
#include "server/service/ServiceHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zk::server {

namespace {

using Clock = std::chrono::steady_clock;

// Per thread, because a worker serves one connection at a time: code running on that worker reads
// the start of its own exchange.
thread_local Clock::time_point t_exchangeStart;

// Part of a millisecond is dropped, so 0.9 ms left counts as passed. The cap keeps a far deadline,
// such as the stream's default, within an int.
int millisUntil(Clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Waits for the socket to be ready for events within ms: >0 ready, 0 timed out, <0 failed.
int waitFor(int sock, short events, int ms) {
    pollfd p{sock, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    // A hang-up alone still counts as ready, so the recv that follows reports the end of the
    // connection.
    if (rc > 0 && (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & events)) return -1;
    return rc;
}

// On failure, or for a family other than IPv4 and IPv6, ip stays empty and port 0.
void addressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ip.clear();
    port = 0;
    int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// One connection's bytes: buffered reads that fail once the request's
// deadline has passed, and writes that give up after the I/O timeout.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int sock, std::chrono::milliseconds ioTimeout) : _sock(sock), _ioTimeout(ioTimeout) {}

    void setDeadline(Clock::time_point deadline) { _deadline = deadline; }
    // A read found the request's deadline passed: the connection must end.
    bool timedOut() const { return _timedOut; }
    bool hasBuffered() const { return _begin < _end; }

    bool is_readable() const override { return hasBuffered() || waitRead() > 0; }
    bool is_writable() const override { return waitFor(_sock, POLLOUT, static_cast<int>(_ioTimeout.count())) > 0; }

    // Returns what is buffered, up to size, and goes to the socket only when the buffer is empty.
    // Buffered bytes are handed out without a look at the deadline.
    ssize_t read(char* ptr, size_t size) override {
        if (size == 0) return 0;
        if (!hasBuffered()) {
            if (waitRead() <= 0) return -1;
            ssize_t n;
            do {
                n = ::recv(_sock, _buffer, sizeof _buffer, 0);
            } while (n < 0 && errno == EINTR);
            // 0 means the peer closed its side, a negative value an error; both go to the caller
            // unchanged and leave the buffer empty.
            if (n <= 0) return n;
            _begin = 0;
            _end = static_cast<std::size_t>(n);
        }
        std::size_t n = std::min(size, _end - _begin);
        std::copy(_buffer + _begin, _buffer + _begin + n, ptr);
        _begin += n;
        return static_cast<ssize_t>(n);
    }

    // May send less than size; the caller gets the count and must send the rest. MSG_NOSIGNAL
    // turns a write to a closed peer into an error instead of a SIGPIPE, which would by default
    // end the process.
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(_sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(_sock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(_sock, false, ip, port); }
    socket_t socket() const override { return _sock; }

private:
    // Readable within the I/O timeout and before the request's deadline.
    int waitRead() const {
        // The shorter limit wins. With 5 s per read and 10 s per request, a silent client is
        // dropped after 5 s, and one sending a byte now and then after 10 s.
        int ms = std::min(static_cast<int>(_ioTimeout.count()), millisUntil(_deadline));
        int rc = ms > 0 ? waitFor(_sock, POLLIN, ms) : 0;
        // Set when either limit runs out, not just the request's deadline.
        if (rc == 0) _timedOut = true;
        return rc;
    }

    int _sock;
    std::chrono::milliseconds _ioTimeout;
    Clock::time_point _deadline = Clock::time_point::max();
    // Mutable because the const is_readable also waits through waitRead.
    mutable bool _timedOut = false;
    char _buffer[4096];
    std::size_t _begin = 0, _end = 0;
};

}  // namespace

// A fixed set of workers taking accepted connections in order; it tells the
// server how many connections wait for a worker.
class ServiceHttpServer::Pool final : public httplib::TaskQueue {
public:
    Pool(ServiceHttpServer& server, std::size_t workers) : _server(server) {
        {
            // Registered before any worker starts, so waitingConnections finds the pool from the
            // first job on.
            std::lock_guard<std::mutex> lock(_server._poolMutex);
            _server._pool = this;
        }
        for (std::size_t i = 0; i < std::max<std::size_t>(1, workers); ++i) _threads.emplace_back([this] { work(); });
    }
    ~Pool() override {
        // The workers must be joined before _poolMutex is taken: an idle one takes that mutex in
        // waitingConnections, and joining it with the mutex held would deadlock.
        shutdown();
        std::lock_guard<std::mutex> lock(_server._poolMutex);
        _server._pool = nullptr;
    }

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _jobs.push_back(std::move(fn));
        }
        _wake.notify_one();
    }

    // Runs what was queued, then ends the workers.
    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        for (auto& t : _threads)
            if (t.joinable()) t.join();
        _threads.clear();
    }

    std::size_t waiting() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _jobs.size();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                // Reached with an empty queue only when stopping, so queued jobs still run before
                // a worker ends.
                if (_jobs.empty()) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            // Runs without _mutex, which lets other workers take jobs and lets this one call
            // waiting() from awaitRequest without locking itself out.
            job();
        }
    }

    ServiceHttpServer& _server;
    std::vector<std::thread> _threads;
    std::deque<std::function<void()>> _jobs;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
};

ServiceHttpServer::ServiceHttpServer(const HttpLimits& limits) : _limits(limits) {
    // httplib takes ownership of the returned queue and deletes it when listening ends.
    new_task_queue = [this] { return new Pool(*this, _limits.workers); };
    // httplib wants seconds and microseconds apart: 1500 ms becomes 1 and 500000.
    const auto io = std::chrono::duration_cast<std::chrono::microseconds>(_limits.ioTimeout).count();
    set_read_timeout(static_cast<time_t>(io / 1000000), static_cast<time_t>(io % 1000000));
    set_write_timeout(static_cast<time_t>(io / 1000000), static_cast<time_t>(io % 1000000));
    // What the Keep-Alive reply header announces.
    set_keep_alive_max_count(_limits.keepAliveRequests);
    // Whole seconds, at least 1: an idle limit of 500 ms would otherwise become 0. The actual idle
    // wait uses the exact limit in awaitRequest.
    set_keep_alive_timeout(std::max<time_t>(
        1, static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(_limits.idleTimeout).count())));
}

ServiceHttpServer::~ServiceHttpServer() = default;

bool ServiceHttpServer::applyBacklog() {
    socket_t sock = svr_sock_;
    // A second listen() on a listening socket only changes its queue length.
    return sock != INVALID_SOCKET && ::listen(sock, _limits.backlog) == 0;
}

// Holding _poolMutex during the call keeps the pool from being destroyed under it. The order is
// _poolMutex first, then the pool's own mutex. Without a pool the answer is 0.
std::size_t ServiceHttpServer::waitingConnections() const {
    std::lock_guard<std::mutex> lock(_poolMutex);
    return _pool ? _pool->waiting() : 0;
}

std::chrono::steady_clock::time_point ServiceHttpServer::exchangeStart() { return t_exchangeStart; }

// True once the socket has something to read, which may also be the peer's close; false when the
// connection should end.
bool ServiceHttpServer::awaitRequest(socket_t sock) {
    // Idle: wake often enough to notice a stop, and to hand the worker over
    // when connections are waiting for one.
    constexpr int kSliceMs = 20;
    const Clock::time_point idleEnd = Clock::now() + _limits.idleTimeout;
    for (;;) {
        if (svr_sock_ == INVALID_SOCKET) return false;
        int ms = std::min(kSliceMs, millisUntil(idleEnd));
        if (ms <= 0) return false;
        int rc = waitFor(sock, POLLIN, ms);
        if (rc > 0) return true;
        if (rc < 0) return false;
        // Checked only after an empty slice, so even with a full queue a connection gets up to 20
        // ms to send its next request.
        if (waitingConnections() > 0) return false;
    }
}

bool ServiceHttpServer::process_and_close_socket(socket_t sock) {
    ++_open;
    ConnectionStream stream(sock, _limits.ioTimeout);
    bool ok = false;
    for (std::size_t served = 0; served < _limits.keepAliveRequests; ++served) {
        // Bytes of a pipelined request may already be read.
        if (!stream.hasBuffered() && !awaitRequest(sock)) break;
        // Taken once bytes are there, so idle time counts neither toward the exchange nor against
        // its deadline.
        t_exchangeStart = Clock::now();
        stream.setDeadline(t_exchangeStart + _limits.requestTimeout);
        // Decided before the request is processed, so that httplib can announce the close in the
        // reply. With a limit of 3 requests, the third (served is 2) is the last.
        const bool closeAfter =
            served + 1 == _limits.keepAliveRequests || _draining || svr_sock_ == INVALID_SOCKET;
        bool closed = false;
        ok = process_request(stream, closeAfter, closed, nullptr);
        // After a timeout the rest of a request may still arrive, and would be taken for the start
        // of a new one if the connection were kept.
        if (!ok || closed || closeAfter || stream.timedOut()) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    --_open;
    return ok;
}

}  // namespace zk::server

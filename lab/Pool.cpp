/*
 * Runs the plan on child copies of the same program and speaks to each over two pipes, one text
 * line per message. A worker says "ready", is sent "run" with a job and a try number, answers with
 * "row" and "curve" lines, and closes the job with "done". The pool holds these lines back until
 * "done" comes, so a job's results arrive whole or not at all. One poll loop reads the workers,
 * replaces lost ones and draws the progress. A worker that fails goes through retire, which puts
 * its job back in the queue or ends the run.
 */
#include "lab/Pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>

namespace lab {

namespace {

// The handler does nothing but set this flag, since little else may be done inside a signal
// handler. The poll loop reads it between rounds.
volatile std::sig_atomic_t s_stop = 0;
void noteStop(int) { s_stop = 1; }

// Used for two limits: workers lost on one job, and workers lost in the whole run before they were
// ready.
constexpr int kMaxTries = 3;

// A slot for one worker process, filled again by spawn after a retire. While the slot is empty the
// pid and both pipe ends are -1, and the loops skip it on that account.
struct Worker {
    int number = 0;
    pid_t pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
    std::string buffer;  // bytes read but not yet a whole line
    bool ready = false;
    int job = -1;  // in flight, or -1
    // Rows and curve of the job in flight. They move to the result at "done" and are cleared when
    // the job is lost.
    std::vector<std::string> rows;
    std::string curve;
    std::string log;
};

// The expected number of games of a job, for the progress bar and the order.
double weight(const Job& job) { return job.kind == JobKind::Career ? job.maxGames : 1; }

// The last 600 bytes of a log, marked with "..." when something was cut, without the newlines at
// the end. A log that cannot be opened gives an empty text.
std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.size() > 600) text = "..." + text.substr(text.size() - 600);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Puts a waitpid status into words that follow "worker N" in a message. strsignal may have no name
// for a number, so the name is optional.
std::string describe(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (") + name + ")" : "");
    }
    return "stopped";
}

// Keeps references to the caller's options, arguments, jobs and result, which must outlive it. A
// job is known here by its index in the job list, and the same index is used for its rows, curve,
// tries and done flag.
class Pool {
public:
    Pool(const LabOptions& options, const std::vector<std::string>& args, const std::vector<Job>& jobs,
         const std::string& folder, PoolResult& result)
        : _options(options), _args(args), _jobs(jobs), _folder(folder), _result(result) {}

    bool run(std::string& error);

private:
    bool spawn(Worker& w, std::string& error);
    void dispatch(Worker& w);
    // False when the worker broke the protocol.
    bool handleLine(Worker& w, const std::string& line);
    void retire(Worker& w, const std::string& why);
    void progress(bool last);
    void stopAll();

    const LabOptions& _options;
    const std::vector<std::string>& _args;
    const std::vector<Job>& _jobs;
    std::string _folder;
    PoolResult& _result;
    std::vector<Worker> _workers;
    std::deque<int> _queue;
    // Per job, how many workers it has lost so far: 0 on the first try.
    std::vector<int> _tries;
    std::vector<bool> _done;
    int _nextNumber = 0;
    int _startFailures = 0;  // workers that died before saying "ready"
    std::size_t _finished = 0;
    bool _failed = false;
    std::string _failure;
    // Rows received for jobs still in flight. A finished job's rows are counted from the result
    // instead, so handleLine takes them off here.
    double _gamesDone = 0;
    double _careerGames = 0;  // games of finished careers
    int _careersDone = 0;
    std::chrono::steady_clock::time_point _start, _lastDraw;
    bool _tty = false;
    // Starts at -1 so that the first line is printed even at 0%.
    int _lastTenth = -1;
};

// Starts a worker in the given slot and returns without waiting for its "ready". The slot must be
// empty, because its old pid and pipe ends are overwritten.
bool Pool::spawn(Worker& w, std::string& error) {
    int in[2], out[2];
    // Close-on-exec keeps these pipe ends out of every worker; the copies dup2 makes on stdin and
    // stdout do not carry the flag. If another worker held the write end of this one's input,
    // closing it here would not bring the end of input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe for a worker: ") + std::strerror(errno);
        return false;
    }
    // Each start takes a new number, so a replacement gets its own data folder and log, and the
    // log of the lost worker stays to be read.
    w.number = ++_nextNumber;
    const std::string data = _folder + "/worker-" + std::to_string(w.number);
    w.log = data + ".log";
    std::vector<std::string> args = _args;
    args.push_back("--worker");
    args.push_back(data);
    std::vector<char*> argv;
    static std::string self = "zarketa-lab";
    argv.push_back(self.data());
    // argv points into these strings, so args must not change between here and the exec.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        // If the log cannot be opened, the worker goes on writing its errors to the lab's own
        // stderr.
        const int log = ::open(w.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0) ::dup2(log, STDERR_FILENO);
        ::execv("/proc/self/exe", argv.data());
        // Reached when exec failed. The message normally lands in the worker's log, where tail
        // finds it, and _exit leaves without flushing the stdio buffers copied from the lab.
        std::fprintf(stderr, "zarketa-lab: cannot start a worker: %s\n", std::strerror(errno));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    w.pid = pid;
    w.toWorker = in[1];
    w.fromWorker = out[0];
    w.ready = false;
    w.job = -1;
    w.buffer.clear();
    return true;
}

// Gives the worker the next job, or does nothing when it is not ready, is busy or no job waits.
// The try number goes along with the job.
void Pool::dispatch(Worker& w) {
    if (!w.ready || w.job >= 0 || _queue.empty()) return;
    const int job = _queue.front();
    _queue.pop_front();
    w.job = job;
    w.rows.clear();
    w.curve.clear();
    const std::string line = "run " + std::to_string(job) + " " + std::to_string(_tries[static_cast<std::size_t>(job)]) + "\n";
    // A short line into an empty pipe: written whole, or the worker is gone.
    if (::write(w.toWorker, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        retire(w, "stopped reading its jobs");
}

bool Pool::handleLine(Worker& w, const std::string& line) {
    if (line == "ready") {
        w.ready = true;
        dispatch(w);
        return true;
    }
    // Apart from "ready", each line belongs to a job, so a worker without one has broken the
    // protocol.
    if (w.job < 0) return false;
    const Job& job = _jobs[static_cast<std::size_t>(w.job)];
    if (line.rfind("row ", 0) == 0) {
        w.rows.push_back(line.substr(4));
        _gamesDone += 1;
        return true;
    }
    if (line.rfind("curve ", 0) == 0) {
        w.curve = line.substr(6);
        return true;
    }
    // The number must match the job in flight. Rows enter the result here and nowhere else, so a
    // worker that dies halfway leaves nothing of its job behind.
    if (line == "done " + std::to_string(w.job)) {
        const std::size_t id = static_cast<std::size_t>(w.job);
        _result.rows[id] = std::move(w.rows);
        _result.curves[id] = std::move(w.curve);
        _done[id] = true;
        ++_finished;
        // A career of 40 games has raised the count by 40, row by row. They come off now, because
        // progress adds the 40 rows of the finished job itself.
        _gamesDone -= static_cast<double>(_result.rows[id].size());
        if (job.kind == JobKind::Career) {
            _careerGames += static_cast<double>(_result.rows[id].size());
            ++_careersDone;
        }
        w.rows.clear();
        w.curve.clear();
        w.job = -1;
        // The worker gets its next job at once. With an empty queue it stays idle until run closes
        // its input.
        dispatch(w);
        return true;
    }
    return false;
}

// Ends a worker and empties its slot. An empty reason means its output has ended, so its exit
// status tells what happened; with a reason it may still be running.
void Pool::retire(Worker& w, const std::string& why) {
    if (w.toWorker >= 0) ::close(w.toWorker);
    if (w.fromWorker >= 0) ::close(w.fromWorker);
    w.toWorker = w.fromWorker = -1;
    int status = 0;
    if (w.pid > 0) {
        // Without the kill, the wait below could last as long as the worker chooses to run.
        if (!why.empty()) ::kill(w.pid, SIGKILL);
        ::waitpid(w.pid, &status, 0);
    }
    // An exit with status 0 and no job in flight is no failure and is neither counted nor
    // reported.
    const bool clean = why.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0 && w.job < 0;
    w.pid = -1;
    if (clean) return;
    ++_result.workerFailures;
    std::string what = why.empty() ? describe(status) : why;
    std::string message = "zarketa-lab: worker " + std::to_string(w.number) + " " + what;
    if (!w.ready && ++_startFailures >= kMaxTries) {
        // Workers that cannot even start would be replaced for ever.
        _failed = true;
        _failure = std::to_string(_startFailures) + " workers stopped before they could play; the last one's log (" +
                   w.log + ") ends:\n" + tail(w.log);
    }
    if (w.job >= 0) {
        const std::size_t id = static_cast<std::size_t>(w.job);
        // The dropped games will be played again, so they must not stay in the count.
        _gamesDone -= static_cast<double>(w.rows.size());
        message += " during job " + std::to_string(w.job);
        // The tries go 0, 1, 2, and the third lost worker makes it 3 and ends the run.
        if (++_tries[id] >= kMaxTries) {
            _failed = true;
            _failure = "job " + std::to_string(w.job) + " stopped " + std::to_string(kMaxTries) +
                       " workers; its last worker's log (" + w.log + ") ends:\n" + tail(w.log);
        } else {
            // At the front, so that the job is the next one handed out and not left to the end of
            // the run.
            _queue.push_front(w.job);
            message += "; its games are dropped and played again";
        }
    }
    // Clears the progress bar so that the message starts on an empty line.
    if (_tty) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", message.c_str());
    const std::string last = tail(w.log);
    if (!last.empty()) std::fprintf(stderr, "  its log (%s) ends: %s\n", w.log.c_str(), last.c_str());
    w.job = -1;
    w.rows.clear();
}

// Draws a bar that rewrites itself on a terminal, or plain lines elsewhere. Calls less than 100 ms
// after the last drawing are ignored, except the final one.
void Pool::progress(bool last) {
    if (!_options.progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - _lastDraw < std::chrono::milliseconds(100)) return;
    _lastDraw = now;
    // Games expected: what is known, careers yet to end counted at the mean
    // length of those that ended (or their game limit while none has).
    double expected = 0, done = _gamesDone;
    for (std::size_t i = 0; i < _jobs.size(); ++i) {
        if (_done[i]) {
            expected += static_cast<double>(_result.rows[i].size());
            done += static_cast<double>(_result.rows[i].size());
        } else if (_jobs[i].kind == JobKind::Career) {
            // With 100 single games and 3 careers of at most 600 games, 1900 games are expected at
            // first. Once one career has ended after 200 games, the guess is 100 + 3 * 200 = 700.
            expected += _careersDone ? _careerGames / _careersDone : weight(_jobs[i]);
        } else {
            expected += 1;
        }
    }
    // Running careers can pass the mean, so done may exceed the guess. This keeps the fraction at
    // 1 or below and the bar within its width.
    expected = std::max(expected, done);
    const double fraction = last ? 1.0 : expected > 0 ? done / expected : 0;
    const double elapsed = std::chrono::duration<double>(now - _start).count();
    char left[64] = "";
    if (last)
        std::snprintf(left, sizeof left, "done in %.1f s", elapsed);
    else if (fraction > 0.01 && elapsed > 0.5)
        std::snprintf(left, sizeof left, "about %.0f s left", elapsed * (1 - fraction) / fraction);
    else
        std::snprintf(left, sizeof left, "estimating time left");
    if (_tty) {
        constexpr int kWidth = 30;
        const int filled = static_cast<int>(fraction * kWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '.');
        std::fprintf(stderr, "\r\033[K[%s] %3.0f%%  %.0f of ~%.0f games, %zu/%zu jobs, %zu workers, %s", bar.c_str(),
                     fraction * 100, done, expected, _finished, _jobs.size(), _workers.size(), left);
        if (last) std::fputc('\n', stderr);
    } else {
        // Without a terminal a line is printed only when the tenth changes: 0.37 is tenth 3, and
        // nothing more is printed until 0.4.
        const int tenth = static_cast<int>(fraction * 10);
        if (tenth == _lastTenth && !last) return;
        _lastTenth = tenth;
        std::fprintf(stderr, "zarketa-lab: %3.0f%%  %.0f of ~%.0f games, %s\n", fraction * 100, done, expected, left);
    }
    std::fflush(stderr);
}

// For the early ways out of run. Slots never filled hold -1 and are passed over.
void Pool::stopAll() {
    for (Worker& w : _workers) {
        if (w.pid > 0) ::kill(w.pid, SIGKILL);
        if (w.toWorker >= 0) ::close(w.toWorker);
        if (w.fromWorker >= 0) ::close(w.fromWorker);
        if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
        w.pid = -1;
        w.toWorker = w.fromWorker = -1;
    }
}

// Fills the slots, loops until all jobs are finished, one fails for good or a signal comes, then
// reaps the workers and sets the totals. On false, error says why.
bool Pool::run(std::string& error) {
    _start = _lastDraw = std::chrono::steady_clock::now();
    _tty = ::isatty(STDERR_FILENO);
    const std::size_t n = _jobs.size();
    _result.rows.assign(n, {});
    _result.curves.assign(n, "");
    _tries.assign(n, 0);
    _done.assign(n, false);
    // Longest first, so that no long career starts last; the order only
    // changes when a job runs, never what it plays.
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    // The sort is stable, so jobs of equal weight keep the plan's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return weight(_jobs[static_cast<std::size_t>(a)]) > weight(_jobs[static_cast<std::size_t>(b)]);
    });
    _queue.assign(order.begin(), order.end());
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    int processes = _options.processes > 0 ? _options.processes : static_cast<int>(cores > 0 ? cores : 1);
    // No more workers than jobs, but at least one: 3 jobs on 8 cores start 3 workers.
    processes = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(processes), std::max<std::size_t>(n, 1)));
    _result.processes = processes;
    // Writing to a dead worker must fail with an error that dispatch can handle, not kill the lab.
    std::signal(SIGPIPE, SIG_IGN);
    // The slots are never added to or removed after this, so the pointers in owners stay valid
    // while workers are replaced.
    _workers.resize(static_cast<std::size_t>(processes));
    for (Worker& w : _workers)
        if (!spawn(w, error)) {
            stopAll();
            return false;
        }
    while (_finished < n && !_failed && !s_stop) {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& w : _workers)
            if (w.fromWorker >= 0) {
                fds.push_back({w.fromWorker, POLLIN, 0});
                owners.push_back(&w);
            }
        if (fds.empty()) break;
        // The timeout lets the progress move and the stop flag be seen while all workers are
        // silent.
        const int ready = ::poll(fds.data(), fds.size(), 100);
        if (ready < 0 && errno != EINTR) {
            error = std::string("poll failed: ") + std::strerror(errno);
            stopAll();
            return false;
        }
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *owners[i];
            char chunk[65536];
            const ssize_t got = ::read(w.fromWorker, chunk, sizeof chunk);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                // The end of the output comes after all bytes still in the pipe, so lines sent
                // before a worker's death are handled first.
                retire(w, "");
            } else {
                w.buffer.append(chunk, static_cast<std::size_t>(got));
                std::size_t start = 0, end;
                bool broken = false;
                while (!broken && (end = w.buffer.find('\n', start)) != std::string::npos) {
                    broken = !handleLine(w, w.buffer.substr(start, end - start));
                    if (broken) retire(w, "sent a line the lab does not understand (\"" +
                                              w.buffer.substr(start, std::min<std::size_t>(end - start, 80)) + "\")");
                    // A read may hold several lines and end within one. The unfinished rest stays
                    // in the buffer for the next read.
                    start = end + 1;
                }
                if (w.fromWorker >= 0) w.buffer.erase(0, start);
            }
            // A worker gone while jobs wait is replaced.
            if (w.pid < 0 && !_failed && !_queue.empty() && !spawn(w, error)) {
                stopAll();
                return false;
            }
        }
        progress(false);
    }
    // The queue is empty: the workers see the end of their input and exit.
    for (Worker& w : _workers) {
        if (w.toWorker >= 0) ::close(w.toWorker);
        w.toWorker = -1;
    }
    // All inputs were closed before the first wait, so the workers wind down side by side.
    for (Worker& w : _workers) {
        if (w.pid <= 0) continue;
        if (_failed || s_stop) ::kill(w.pid, SIGKILL);
        int status = 0;
        ::waitpid(w.pid, &status, 0);
        // The results are complete by now, so a bad exit here earns a warning and does not fail
        // the run.
        if (!_failed && !s_stop && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            std::fprintf(stderr, "zarketa-lab: worker %d %s after its last job (its games are all in)\n", w.number,
                         describe(status).c_str());
        if (w.fromWorker >= 0) ::close(w.fromWorker);
        w.pid = -1;
    }
    _result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    // The system counts children here only after they have been waited for, so this must follow
    // the loop above.
    rusage children{};
    if (::getrusage(RUSAGE_CHILDREN, &children) == 0)
        _result.workerCpuSeconds = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                                   static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    if (s_stop) {
        if (_tty) std::fputc('\n', stderr);
        error = "stopped by a signal before all games were played";
        return false;
    }
    if (_failed) {
        if (_tty) std::fputc('\n', stderr);
        error = _failure;
        return false;
    }
    if (_finished < n) {
        error = "the workers stopped before all games were played";
        return false;
    }
    progress(true);
    return true;
}

}  // namespace

// No restart flag is set, so a signal also interrupts a blocking call, which then fails with
// EINTR. Exec puts handled signals back to their default, so the workers do not inherit this
// handler.
void installLabStopSignals() {
    struct sigaction action{};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// The pool lives for this call alone. After a false return the result may hold the rows of the
// jobs that did finish.
bool runPool(const LabOptions& options, const std::vector<std::string>& args, const std::vector<Job>& jobs,
             const std::string& folder, PoolResult& result, std::string& error) {
    Pool pool(options, args, jobs, folder, result);
    return pool.run(error);
}

}  // namespace lab

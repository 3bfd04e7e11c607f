#pragma once
// Runs the zarketa program as a child process with its output captured, and
// can send it a signal while it runs.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hosttest {

class Run {
public:
    // Starts the program with args (and extra environment entries).
    explicit Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(ZK_ZARKETA_PROGRAM)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        _out = fds[0];
        ::fcntl(_out, F_SETFL, O_NONBLOCK);
    }
    ~Run() {
        if (_pid > 0 && !_done) {
            ::kill(_pid, SIGKILL);
            wait();
        }
        if (_out >= 0) ::close(_out);
    }

    // Waits until the output holds text (true) or the time is up.
    bool waitFor(const std::string& text, double seconds = 20) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            drain();
            if (_output.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void signal(int sig) { ::kill(_pid, sig); }
    // Waits for the end; the exit code, or 128 + the signal that ended it.
    int wait(double seconds = 60) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (!_done) {
            drain();
            pid_t r = ::waitpid(_pid, &status, WNOHANG);
            if (r == _pid) {
                _done = true;
                _code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                _killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            } else if (std::chrono::steady_clock::now() > until) {
                ::kill(_pid, SIGKILL);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        drain();
        return _code;
    }
    // The signal that ended the program without its own exit, or 0.
    int killedBy() const { return _killedBy; }
    const std::string& output() {
        drain();
        return _output;
    }

private:
    void drain() {
        char buffer[4096];
        ssize_t n;
        while (_out >= 0 && (n = ::read(_out, buffer, sizeof buffer)) > 0) _output.append(buffer, static_cast<size_t>(n));
    }

    pid_t _pid = -1;
    int _out = -1;
    bool _done = false;
    int _code = -1;
    int _killedBy = 0;
    std::string _output;
};

}  // namespace hosttest

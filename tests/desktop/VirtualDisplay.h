#pragma once
// Xvfb on a display number it picks itself (-displayfd), for running the
// game's window where there is no screen; stopped when this goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zktest {

class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "1600x900x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            // Its notes on the display numbers it tried are of no interest.
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (!number.empty()) _name = ":" + number;
    }
    ~VirtualDisplay() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // ":N", empty when Xvfb did not start.
    const std::string& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
};

}  // namespace zktest

#pragma once
// Runs a check in a forked child for which file modes really bind: when the
// tests run as the superuser (who may write anything), the child first hands
// the folder to the unprivileged "nobody" account and becomes it. Header-only.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace engine::testing {

constexpr uid_t kNobody = 65534;

// Gives every file under folder to the account the child will run as (only
// needed, and only done, when running as the superuser). Call before setting
// the modes under test.
inline void prepareForUnprivilegedChild(const std::string& folder) {
    if (::geteuid() != 0) return;
    namespace fs = std::filesystem;
    (void)::chown(folder.c_str(), kNobody, kNobody);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        (void)::lchown(entry.path().c_str(), kNobody, kNobody);
}

// Runs check in a child process (as "nobody" when the tests run as the
// superuser) and returns what it reported: "" when it passed. The files the
// child uses must be reachable by that account (prepareForUnprivilegedChild).
inline std::string runUnprivileged(const std::function<std::string()>& check) {
    int fds[2];
    if (::pipe(fds) != 0) return std::string("pipe: ") + std::strerror(errno);
    pid_t pid = ::fork();
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            result = std::string("cannot become an unprivileged user: ") + std::strerror(errno);
        else
            result = check();
        (void)!::write(fds[1], result.data(), result.size());
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (the child did not end normally)";
    return out;
}

}  // namespace engine::testing

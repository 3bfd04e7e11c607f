/*
 * Starts child processes in two ways and gathers what they leave behind. The zarketa program is
 * spawned directly, without a shell, its output going to a temporary file that is read back once
 * the child has been waited for. Shell command lines go through a pipe instead, and the loader's
 * account of opened libraries is one such command with its streams rearranged. An exit code of -1
 * stands for a run that did not end by itself or never started.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace zktest {

namespace {

ChildResult spawnZarketa(const std::vector<std::string>& args, double seconds, const std::vector<std::string>& env) {
    ChildResult result;
    char outName[] = "/tmp/zk-child-XXXXXX";
    int out = mkstemp(outName);
    if (out < 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams share one open file and so one write position, which keeps their text in the
    // order written. A file also never fills up as a pipe would while this process sleeps.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> all{ZK_ZARKETA};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(env);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    // The inherited variables come after the caller's, so a lookup that takes the first match
    // finds the caller's value.
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, ZK_ZARKETA, &actions, nullptr, argv.data(), envp.data()) == 0) {
        if (seconds > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            // The child is not reaped until wait4, so the pid still belongs to it even if it ended
            // during the sleep.
            kill(pid, SIGTERM);
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            result.peakKilobytes = usage.ru_maxrss;
            if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out);
    result.output = readFile(outName);
    std::remove(outName);
    return result;
}

}  // namespace

ChildResult runZarketa(const std::vector<std::string>& args) { return spawnZarketa(args, 0, {}); }

ChildResult runZarketaFor(const std::vector<std::string>& args, double seconds, const std::vector<std::string>& env) {
    return spawnZarketa(args, seconds, env);
}

std::string freshFolder(const std::string& stem) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / (stem + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string librariesOpened(const std::string& command, int& status) {
    // The order of the redirections matters: stderr, where the loader writes, is sent to the pipe
    // first, and only then is stdout dropped.
    return runCommand("LD_DEBUG=files " + command + " 2>&1 >/dev/null", status);
}

bool opened(const std::string& account, const std::string& stem) {
    return account.find("file=" + stem) != std::string::npos || account.find("/" + stem) != std::string::npos;
}

std::string runCommand(const std::string& command, int& status) {
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
        status = -1;
        return "";
    }
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    const int raw = ::pclose(out);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return text;
}

}  // namespace zktest

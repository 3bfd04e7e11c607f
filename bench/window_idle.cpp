// The game's window idling on the title under a virtual X display (Xvfb, no
// GPU: drawing is done by the CPU): the share of one core the whole process
// takes once the title shows, its frame rate over the last ten seconds, and
// its peak resident memory from launch. One run per window size; the figures
// are counters (cpu_percent_of_one_core, frames_per_second, peak_MiB).
#include "../tests/desktop/VirtualDisplay.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// User and system CPU seconds the process has used so far.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void WindowIdleOnTitle(benchmark::State& state, std::vector<std::string> sizeArgs) {
    zktest::VirtualDisplay display;
    if (display.name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("zk-bench-window-" + std::to_string(getpid()));
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> args{ZK_BINARY_DIR "/desktop/zarketa", "--mute", "--quiet", "--seed", "7",
                                      "--data-dir", dir.string()};
        args.insert(args.end(), sizeArgs.begin(), sizeArgs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string displayVar = "DISPLAY=" + display.name();
        std::vector<char*> envp{displayVar.data()};
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("cannot start the game");
            return;
        }
        // The title shows about 6.5 s after the start; measure ten seconds of it.
        std::this_thread::sleep_for(std::chrono::seconds(9));
        const double cpu0 = cpuSeconds(pid);
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu1 = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        std::ifstream log(dir / "zarketa.log");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::smatch rate;
        static const std::regex last(R"(the last 600: ([0-9.]+) a second)");
        state.counters["cpu_percent_of_one_core"] = (cpu1 - cpu0) / wall * 100;
        state.counters["frames_per_second"] = std::regex_search(text, rate, last) ? std::stod(rate[1]) : 0;
        state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
        if (text.find("Starting title screen") == std::string::npos) state.SkipWithError("the title did not show");
    }
    fs::remove_all(dir);
}

BENCHMARK_CAPTURE(WindowIdleOnTitle, window_1280x720, std::vector<std::string>{"--window", "1280x720"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WindowIdleOnTitle, fullscreen_1600x900, std::vector<std::string>{"--fullscreen"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

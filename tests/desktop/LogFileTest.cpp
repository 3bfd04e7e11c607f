// The log file is written in blocks: lines must still reach it when the run
// ends, when a warning comes, and when the process crashes.
#include "desktop/Logging.h"

#include "engine/base/Log.h"
#include "tests/desktop/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child with the log file open in `folder`; 0 when it ended
// normally. (A crash ends it by its signal, or with an error status where a
// sanitizer reports the crash.)
int inChild(const std::string& folder, const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // the crashes are meant
        desktop::Options options;
        options.quiet = true;
        desktop::startLogging(options);
        desktop::openLogFile(folder);
        body();
        desktop::stopLogging();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(LogFileTest, PendingLinesReachTheFileOnEndWarningAndCrash) {
    struct Case {
        const char* name;
        bool crashes;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"normal end", false, [] {}},
        {"abort", true, [] { std::abort(); }},
        {"fault", true,
         [] {
             // A write to a page that forbids it (a null store would be caught
             // by the sanitizers before it faults).
             void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         }},
        {"sent fault signal", true, [] { ::raise(SIGSEGV); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = zktest::freshFolder("zk-logfile");
        const int end = inChild(folder, [&] {
            for (int i = 0; i < 100; ++i) engine::log("line %d of the run", i);
            c.end();
        });
        EXPECT_EQ(end != 0, c.crashes) << end;
        const std::string text = zktest::readFile(folder + "/zarketa.log");
        EXPECT_NE(text.find(" info    line 0 of the run\n"), std::string::npos);
        EXPECT_NE(text.find(" info    line 99 of the run\n"), std::string::npos);
    }

    // A warning is written at once, with the lines before it.
    const std::string folder = zktest::freshFolder("zk-logfile");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        desktop::Options options;
        options.quiet = true;
        desktop::startLogging(options);
        desktop::openLogFile(folder);
        engine::log("before the warning");
        engine::logWarning("the warning");
        (void)!::write(ready[1], "x", 1);
        ::pause();  // killed by the parent, with nothing flushed on the way out
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const std::string text = zktest::readFile(folder + "/zarketa.log");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_NE(text.find(" info    before the warning\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" warning the warning\n"), std::string::npos) << text;
}

}  // namespace

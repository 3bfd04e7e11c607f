#pragma once
// Runs the zarketa program as a child process and reports what it printed,
// how it ended and its peak resident memory (the kernel's own count).
#include <string>
#include <vector>

namespace zktest {

struct ChildResult {
    int exitCode = -1;       // -1 when it did not exit normally
    long peakKilobytes = 0;  // ru_maxrss of the child
    std::string output;      // stdout and stderr together
};

ChildResult runZarketa(const std::vector<std::string>& args);
// The same for a run that goes on until stopped: `env` ("NAME=value") is
// added to the environment, and SIGTERM ends the run after `seconds`.
ChildResult runZarketaFor(const std::vector<std::string>& args, double seconds,
                          const std::vector<std::string>& env);

// Runs a shell command line (environment settings may lead it); its standard
// output, and in status its exit code (-1 when it did not exit normally).
std::string runCommand(const std::string& command, int& status);

// A fresh empty folder under the system's temporary folder.
std::string freshFolder(const std::string& stem);
// Whole file as bytes ("" when missing).
std::string readFile(const std::string& path);

}  // namespace zktest

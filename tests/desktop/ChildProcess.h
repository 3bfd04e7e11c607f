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

// The loader's own account of the files a command line opened
// (LD_DEBUG=files: a "file=NAME" line for each library, of every process it
// starts too); status as runCommand's. The command's own output is dropped.
std::string librariesOpened(const std::string& command, int& status);
// True when that account names a library whose file name starts with stem
// ("libcurl" matches "file=libcurl.so.4").
bool opened(const std::string& account, const std::string& stem);

// A fresh empty folder under the system's temporary folder.
std::string freshFolder(const std::string& stem);
// Whole file as bytes ("" when missing).
std::string readFile(const std::string& path);

}  // namespace zktest

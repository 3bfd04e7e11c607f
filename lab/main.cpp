// zarketa-lab: plays many games with bot players on every core and writes
// what they add up to (rows, summary, report).
#include "lab/GameRow.h"
#include "lab/Plan.h"
#include "lab/Pool.h"
#include "lab/Report.h"
#include "lab/Summary.h"
#include "lab/Worker.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The workers' throwaway data folders: on tmpfs when there is one, so that
// the stores' syncs cost nothing, else in the temporary folder.
std::string makeWorkFolder(std::string& error) {
    struct statfs info{};
    std::string base = "/dev/shm";
    // Shared memory is used only if it can be examined, really is tmpfs and can be written to. An
    // empty TMPDIR is treated like an unset one.
    if (::statfs(base.c_str(), &info) != 0 || info.f_type != TMPFS_MAGIC || ::access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/zarketa-lab-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a modifiable buffer that
    // ends in a null byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        // The empty string returned here is how main recognises the failure; the reason travels in
        // error.
        error = "cannot make a work folder in " + base;
        return "";
    }
    return name.data();
}

// Writes path whole under a temporary name, then renames it into place.
bool writeWhole(const fs::path& path, const std::string& text, std::string& error) {
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces the old file in a single step. A reader finds the old text or the whole new one.
    const fs::path temp = path.string() + ".partial";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered text may fail only when it reaches the disk, so the flush comes before the
        // test. The inner block then closes the file before it is renamed.
        out.flush();
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot move " + temp.string() + " to " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "zarketa-lab";
    // The arguments without the program name, and none if argc is 0. They are also handed to the
    // pool and quoted in the report.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    lab::LabOptions options;
    std::string error;
    if (!lab::parseLabOptions(args, options, error)) {
        std::fprintf(stderr, "zarketa-lab: %s\nTry '%s --help'.\n", error.c_str(), program.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(lab::labUsage(program).c_str(), stdout);
        return 0;
    }
    // A worker leaves here, before the checks on the plan and the output folder, so it never
    // creates or writes the results.
    if (options.worker) return lab::runWorker(options, options.workerFolder);

    const std::vector<lab::Job> jobs = lab::buildPlan(options);
    if (jobs.empty()) {
        std::fprintf(stderr, "zarketa-lab: nothing to play (every plan has a count of 0)\n");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(options.out, ec);
    // The folder itself is tested and not the error code, so one that already existed is as good
    // as a new one.
    if (!fs::is_directory(options.out)) {
        std::fprintf(stderr, "zarketa-lab: cannot make the output folder \"%s\"\n", options.out.c_str());
        return 1;
    }
    const std::string work = makeWorkFolder(error);
    if (work.empty()) {
        std::fprintf(stderr, "zarketa-lab: %s\n", error.c_str());
        return 1;
    }
    // Under the default action a stop signal would end the process during the pool and leave the
    // work folder behind.
    lab::installLabStopSignals();
    lab::PoolResult result;
    const bool played = lab::runPool(options, args, jobs, work, result, error);
    // Done before the result is looked at, so the folder goes after a failed run too. Errors in
    // removing it are ignored.
    fs::remove_all(work, ec);
    if (!played) {
        std::fprintf(stderr, "zarketa-lab: %s; nothing was written\n", error.c_str());
        return 1;
    }

    std::string csv = lab::csvHeader() + "\n";
    // The lines go into the CSV exactly as the workers sent them; parsing serves to check them and
    // to feed the summary. One unreadable row ends the run before any result file is written.
    std::vector<lab::GameRow> rows;
    for (const auto& jobRows : result.rows)
        for (const std::string& line : jobRows) {
            lab::GameRow row;
            if (!lab::fromCsv(line, row)) {
                std::fprintf(stderr, "zarketa-lab: a worker sent a row that does not read back: \"%s\"\n", line.c_str());
                return 1;
            }
            csv += line + "\n";
            rows.push_back(row);
        }
    std::vector<std::string> skillOrder = options.skills;
    // An empty list of skills stands for all of them, in the order skills() gives.
    if (skillOrder.empty())
        for (const lab::Skill& s : lab::skills()) skillOrder.emplace_back(s.name);
    const lab::Summary summary =
        lab::summarize(rows, result.curves, options.seed, lab::storePrices(), skillOrder, options.careerRank);
    const fs::path out(options.out);
    // The second file is tried only if the first was written, so a failure can leave a new
    // games.csv next to an older summary.
    if (!writeWhole(out / "games.csv", csv, error) || !writeWhole(out / "summary.json", lab::toJson(summary), error)) {
        std::fprintf(stderr, "zarketa-lab: %s\n", error.c_str());
        return 1;
    }
    // The text about failures is a temporary string, which lives until the whole printf call is
    // over, so passing its c_str here is valid.
    std::printf("zarketa-lab: %zu games by %d processes in %.2f s (%.0f games a second)%s\n", rows.size(),
                result.processes, result.wallSeconds,
                result.wallSeconds > 0 ? static_cast<double>(rows.size()) / result.wallSeconds : 0.0,
                result.workerFailures ? (", " + std::to_string(result.workerFailures) +
                                         " worker failure(s), their jobs played again").c_str()
                                      : "");
    // Simulated time over CPU time gives the speed: 7200 simulated seconds in 4 CPU seconds are
    // 1800 times real time.
    double simulated = 0;
    for (const lab::GameRow& r : rows) simulated += r.seconds();
    std::printf("zarketa-lab: %.1f simulated hours in %.2f CPU seconds of the workers: %.0f times real time per core, "
                "start-ups included\n",
                simulated / 3600, result.workerCpuSeconds,
                result.workerCpuSeconds > 0 ? simulated / result.workerCpuSeconds : 0.0);
    std::printf("zarketa-lab: wrote %s and %s\n", (out / "games.csv").c_str(), (out / "summary.json").c_str());
    if (options.report) {
        lab::RunFacts facts;
        facts.processes = result.processes;
        facts.wallSeconds = result.wallSeconds;
        facts.workerCpuSeconds = result.workerCpuSeconds;
        facts.workerFailures = result.workerFailures;
        facts.command = "zarketa-lab";
        // Arguments are joined with plain spaces and not quoted, so one that contains a space
        // looks like two in the report.
        for (const std::string& a : args) facts.command += " " + a;
        // A failure here makes the exit status 1 although the CSV and the summary are already in
        // place.
        if (!lab::writeReport(options.out, rows, summary, skillOrder, facts, error)) {
            std::fprintf(stderr, "zarketa-lab: the report was not written: %s\n", error.c_str());
            return 1;
        }
        std::printf("zarketa-lab: wrote %s\n", (out / "report" / "index.html").c_str());
    }
    return 0;
}

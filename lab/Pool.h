#pragma once
// Plays the jobs of a plan on worker processes, one job at a time each,
// longest first, with a progress bar. A worker that dies or answers nonsense
// is reported, its job's rows are dropped and the job is played again by a
// new worker; a job that has killed three workers ends the run.
#include "lab/Plan.h"

#include <string>
#include <vector>

namespace lab {

struct PoolResult {
    // Per job, in the plan's order: its rows as CSV lines, and its curve line
    // ("" when it sent none).
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> curves;
    int workerFailures = 0;
    double wallSeconds = 0;
    // CPU seconds the workers used (user and system), their start-ups included.
    double workerCpuSeconds = 0;
    int processes = 0;
};

// args: the lab's own arguments (a worker gets them with --worker and its folder).
// folder: where the workers' data folders and logs go.
bool runPool(const LabOptions& options, const std::vector<std::string>& args, const std::vector<Job>& jobs,
             const std::string& folder, PoolResult& result, std::string& error);

// Set by SIGINT/SIGTERM: the pool stops its workers and returns false.
void installLabStopSignals();

}  // namespace lab

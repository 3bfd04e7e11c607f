#pragma once
// The lab's report: an HTML page with PNG plots drawn by gnuplot from data
// files and scripts written beside them (all kept in the report folder, so a
// plot can be redrawn or restyled by hand). The folder is built under a
// temporary name and renamed into place only once every plot is drawn.
#include "lab/GameRow.h"
#include "lab/Summary.h"

#include <string>
#include <vector>

namespace lab {

struct RunFacts {
    int processes = 0;
    double wallSeconds = 0;
    double workerCpuSeconds = 0;
    int workerFailures = 0;
    std::string command;
};

// Writes <out>/report/index.html and its images; false with a message.
bool writeReport(const std::string& out, const std::vector<GameRow>& rows, const Summary& summary,
                 const std::vector<std::string>& skillOrder, const RunFacts& facts, std::string& error);

}  // namespace lab

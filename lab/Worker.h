#pragma once
// A worker process of the lab: the host is started once (headless, offline,
// on a throwaway data folder), then jobs are played one after the other as
// the lab hands them out. Each job starts from a state set afresh (balances,
// rank, best score, seeds), so its games do not depend on what the process
// played before.
#include "lab/Plan.h"

#include <map>
#include <string>

namespace lab {

// Reads "run J TRY" lines on standard input and answers, on standard output:
// "ready" once, then per job its rows ("row <csv>"), the spawn steps of its
// longest game without a Shakabula ("curve J t:n ..."), and "done J".
// folder: the data folder, made by the lab. Returns the exit status.
int runWorker(const LabOptions& options, const std::string& folder);

// The store's prices in coins, read from the catalogue the game sells from.
std::map<std::string, int> storePrices();

}  // namespace lab

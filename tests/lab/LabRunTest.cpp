// The lab program run as a designer runs it, on a small plan.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct LabResult {
    int status = -1;
    std::string output;
};

// Runs the lab with the arguments (a shell line: prefix settings allowed).
LabResult lab(const std::string& args, const std::string& prefix = "") {
    const std::string command = prefix + " " ZK_LAB " " + args + " 2>&1";
    LabResult run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

fs::path fresh(const std::string& stem) {
    const fs::path dir = fs::temp_directory_path() / ("zk-lab-test-" + stem + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// Every plan, a little of each: 2 skills x 2 ranks x 3 games, 2 effect seeds, a short career each.
const std::string kSmallPlan =
    "--skill novice,regular --games 3 --rank 0,9 --effect-games 2 --careers 1 --career-rank 1 --career-games 8 "
    "--max-minutes 10 --seed 42 --no-progress";

}  // namespace

TEST(LabRun, SameSeedsGiveTheSameFilesWhateverTheProcessesAndAKilledWorkersGamesArePlayedAgain) {
    const fs::path one = fresh("one"), four = fresh("four");
    const LabResult a = lab(kSmallPlan + " --processes 1 --no-report --out " + one.string());
    ASSERT_EQ(a.status, 0) << a.output;
    // Job 32 is the first career: its worker dies after its first game has been sent.
    const LabResult b = lab(kSmallPlan + " --processes 4 --crash-job 32 --out " + four.string());
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_NE(b.output.find("during job 32; its games are dropped and played again"), std::string::npos) << b.output;
    EXPECT_NE(b.output.find("1 worker failure(s)"), std::string::npos) << b.output;

    const std::string csv = slurp(one / "games.csv");
    EXPECT_EQ(csv, slurp(four / "games.csv"));
    EXPECT_EQ(slurp(one / "summary.json"), slurp(four / "summary.json"));
    // 12 single games, 2 x 5 effect games, then the two careers' games.
    std::istringstream lines(csv);
    std::string line;
    int rows = 0, careerRows = 0;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("plan,job,game,seed,skill,", 0), 0u);
    while (std::getline(lines, line)) {
        ++rows;
        careerRows += line.rfind("career,", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(rows - careerRows, 12 + 2 * 2 * 5);
    EXPECT_GE(careerRows, 2);
    EXPECT_TRUE(fs::exists(four / "report" / "index.html"));
    for (const char* png : {"score.png", "length.png", "survival.png", "coins.png", "careers.png", "powerups.png"})
        EXPECT_GT(fs::file_size(four / "report" / png), 1000u) << png;
    fs::remove_all(one);
    fs::remove_all(four);
}

TEST(LabRun, AReportThatCannotBeDrawnLeavesNoReportBehind) {
    const fs::path out = fresh("nognuplot");
    const fs::path empty = fresh("empty-path");
    fs::create_directories(empty);
    // No gnuplot on the path: the rows and the summary are written, the report is not.
    const LabResult r = lab("--skill novice --games 2 --rank 0 --effect-games 0 --careers 0 --no-progress --out " +
                          out.string(),
                      "PATH=" + empty.string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("the report was not written: gnuplot is not installed"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(out / "games.csv"));
    EXPECT_TRUE(fs::exists(out / "summary.json"));
    EXPECT_FALSE(fs::exists(out / "report"));
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().find(".report-partial"), std::string::npos) << entry.path();
    fs::remove_all(out);
    fs::remove_all(empty);
}

TEST(LabRun, BadOptionsAreRefusedWithTheReason) {
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--skill wizard", "no skill level \"wizard\""},
        {"--stock gold=3", "no item \"gold\""},
        {"--stock bomb=-1", "--stock wants ITEM=N"},
        {"--rank 12", "--rank wants a whole number from 0 to 11"},
        {"--shop laser", "the store sells no \"laser\""},
        {"--use rocket", "--use wants power-ups"},
        {"--games", "--games wants a value"},
        {"--frobnicate", "unknown option \"--frobnicate\""},
        {"--games 0 --effect-games 0 --careers 0", "nothing to play"},
    };
    for (const Case& c : cases) {
        const LabResult r = lab(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    const LabResult help = lab("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--processes P"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("expert"), std::string::npos) << help.output;
}

// The workers draw nothing and play no sound: the loader's account of every
// process of a run (LD_DEBUG=files, one file per process) shows no SDL_mixer
// nor SDL_image, and SDL2 only as what SDL_ttf needs (opened to measure text).
TEST(LabRun, WorkersOpenNoSoundNorImageLibraryAndSdlOnlyForSdlTtf) {
    const fs::path out = fresh("libraries");
    fs::create_directories(out);
    const LabResult r = lab("--games 2 --skill novice --rank 0 --effect-games 0 --careers 0 --processes 2 --no-report "
                            "--no-progress --out " + (out / "run").string(),
                            "LD_DEBUG=files LD_DEBUG_OUTPUT=" + (out / "loader").string());
    ASSERT_EQ(r.status, 0) << r.output;
    int accounts = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().filename().string().rfind("loader.", 0) != 0) continue;
        ++accounts;
        std::istringstream lines(slurp(entry.path()));
        std::string line;
        while (std::getline(lines, line)) {
            const auto at = line.find("file=");
            if (at == std::string::npos) continue;
            const bool needed = line.find("needed by") != std::string::npos;
            if (!needed && line.find("dynamically loaded by") == std::string::npos) continue;
            const std::string name = line.substr(at + 5, line.find(' ', at) - at - 5);
            EXPECT_NE(name.rfind("libSDL2_mixer", 0), 0u) << line;
            EXPECT_NE(name.rfind("libSDL2_image", 0), 0u) << line;
            if (name.rfind("libSDL2-2.0", 0) == 0) {
                EXPECT_TRUE(needed && line.find("libSDL2_ttf") != std::string::npos) << line;
            }
        }
    }
    // The lab itself and its two workers.
    EXPECT_GE(accounts, 3);
    fs::remove_all(out);
}

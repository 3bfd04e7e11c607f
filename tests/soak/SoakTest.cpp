// The zarketa program's headless bot plays complete games in a data folder
// stocked with coins, lives and power-ups, and between games now and then
// shops in the store; what the bot reports (each power-up it fired, each
// purchase bought or refused, each game's score, coins, hearts used and
// best) must add up exactly to the stored balances, "highscore" and career
// count, at the store's prices. A second run kills the program with SIGKILL
// at random points and restarts it: what was booked before a kill is never
// lost nor booked twice.
#include "Classes/ZarketaStoreAssets.h"
#include "engine/storage/UserDefault.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/TestDriver.h"
#include "services/inventory/SqliteInventoryService.h"

#include "engine/testing/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The sanitizers slow the program down about tenfold: fewer rounds there.
constexpr int kGames = engine::testing::kSanitized ? 10 : 200;
constexpr int kKills = engine::testing::kSanitized ? 3 : 10;  // SIGKILLs

const char* const kItems[] = {"coins", "heart", "shield", "bomb", "shakabula"};

// What each item of the store costs in coins and what it gives.
struct Price {
    const char* item;
    int coins;
    const char* good;
    int amount;
};
const Price kPrices[] = {
    {"heart", 750, "heart", 1},   {"heart_3", 2000, "heart", 3},       {"shield", 2000, "shield", 1},
    {"bomb", 250, "bomb", 1},     {"shakabula", 5000, "shakabula", 1},
};

const Price& priceOf(const std::string& item) {
    for (const Price& p : kPrices)
        if (item == p.item) return p;
    ADD_FAILURE() << "no price for " << item;
    return kPrices[0];
}

// What the data folder holds: the balances, the best score, the career count.
struct Stored {
    std::map<std::string, int> balance;
    int highscore = 0;
    int career = 0;
};

// Opens the folder's balances as the game does (its catalogue) while it lives.
class Balances {
public:
    explicit Balances(const std::string& folder) : _service(folder + "/balances.db") {
        _service.setCommonParams({{"customSecret", engine::Value(std::string(38, 'x'))}});
        _service.initShared(ZarketaStoreAssets::create(), {});
    }
    int get(const std::string& item) {
        services::InventoryError error;
        const int b = _service.getItemBalance(item, &error);
        EXPECT_FALSE(error) << item << ": " << error.getMessage();
        return b;
    }
    void give(const std::string& item, int amount) {
        services::InventoryError error;
        _service.giveItem(item, amount, &error);
        ASSERT_FALSE(error) << error.getMessage();
    }

private:
    services::SqliteInventoryService _service;
};

Stored readStored(const std::string& folder) {
    Stored s;
    {
        Balances balances(folder);
        for (const char* item : kItems) s.balance[item] = balances.get(item);
    }
    engine::UserDefault::setDatabasePath(folder + "/settings.db");
    s.highscore = engine::UserDefault::getInstance()->getIntegerForKey("highscore", 0);
    s.career = engine::UserDefault::getInstance()->getIntegerForKey("all_games_kill", 0);
    engine::UserDefault::destroyInstance();
    return s;
}

// The zarketa program, headless, its standard output read line by line.
class Child {
public:
    Child(const std::string& folder, unsigned seed, int games) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string program = std::string(ZK_BINARY_DIR) + "/desktop/zarketa";
        const std::string seedText = std::to_string(seed), gamesText = std::to_string(games);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(program.c_str(), program.c_str(), "--headless", "--quiet", "--games", gamesText.c_str(), "--seed",
                    seedText.c_str(), "--data-dir", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        _out = ::fdopen(fds[0], "r");
    }
    ~Child() {
        if (_pid > 0) kill();
        if (_out) std::fclose(_out);
    }
    bool started() const { return _pid > 0 && _out; }
    // The next line, without its end; false at the end of the output.
    bool readLine(std::string& line) {
        char buffer[512];
        if (!_out || !std::fgets(buffer, sizeof buffer, _out)) return false;
        line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return true;
    }
    void kill() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGKILL);
        wait();
    }
    // The exit status, or -1 when it did not exit normally.
    int wait() {
        if (_pid <= 0) return -1;
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
    FILE* _out = nullptr;
};

// The bookkeeping the bot's lines imply, checked against what it says.
struct Model {
    Stored stored;
    int games = 0;
    int purchases = 0, refusals = 0;

    // Applies one line of the bot; false (with a test failure) when the line
    // contradicts the model.
    void apply(const std::string& line) {
        static const std::regex powerUp(R"(^power-up: (shield|bomb|shakabula)$)");
        static const std::regex game(R"(^game \d+: score (\d+), coins (\d+), hearts used (\d+), best (\d+)$)");
        static const std::regex bought(R"(^purchase: (\w+)$)");
        static const std::regex refused(R"(^purchase refused: (\w+)$)");
        std::smatch m;
        if (std::regex_match(line, m, bought)) {
            const Price& p = priceOf(m[1]);
            EXPECT_GE(stored.balance["coins"], p.coins) << line;
            stored.balance["coins"] -= p.coins;
            stored.balance[p.good] += p.amount;
            ++purchases;
        } else if (std::regex_match(line, m, refused)) {
            EXPECT_LT(stored.balance["coins"], priceOf(m[1]).coins) << line;
            ++refusals;
        } else if (std::regex_match(line, m, powerUp)) {
            EXPECT_GT(stored.balance[m[1]], 0) << line;
            stored.balance[m[1]] -= 1;
        } else if (std::regex_match(line, m, game)) {
            const int score = std::stoi(m[1]), coins = std::stoi(m[2]), hearts = std::stoi(m[3]), best = std::stoi(m[4]);
            EXPECT_EQ(coins % 4, 0) << line;
            EXPECT_EQ(hearts, std::min(stored.balance["heart"], 4)) << line;
            stored.balance["coins"] += coins;
            stored.balance["heart"] -= hearts;
            stored.career += score;
            stored.highscore = std::max(stored.highscore, score);
            EXPECT_EQ(best, stored.highscore) << line;
            ++games;
        }
    }
};

// The start line: the balances the program found in the folder.
bool parseStart(const std::string& line, Stored& out) {
    static const std::regex start(
        R"(^zarketa: start: coins (-?\d+), heart (-?\d+), shield (-?\d+), bomb (-?\d+), shakabula (-?\d+), highscore (-?\d+), career (-?\d+)$)");
    std::smatch m;
    if (!std::regex_match(line, m, start)) return false;
    for (int i = 0; i < 5; ++i) out.balance[kItems[i]] = std::stoi(m[i + 1]);
    out.highscore = std::stoi(m[6]);
    out.career = std::stoi(m[7]);
    return true;
}

// True when what was found is what was reported plus one purchase that was
// booked but not yet reported when the program was killed.
bool purchaseInFlight(const Stored& found, const Stored& reported) {
    if (found.highscore != reported.highscore || found.career != reported.career) return false;
    for (const Price& p : kPrices) {
        std::map<std::string, int> expected = reported.balance;
        expected["coins"] -= p.coins;
        expected[p.good] += p.amount;
        if (expected == found.balance) return true;
    }
    return false;
}

void expectSame(const Stored& actual, const Stored& expected, const std::string& when) {
    SCOPED_TRACE(when);
    for (const char* item : kItems) EXPECT_EQ(actual.balance.at(item), expected.balance.at(item)) << item;
    EXPECT_EQ(actual.highscore, expected.highscore);
    EXPECT_EQ(actual.career, expected.career);
}

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<engine::TestDriver>();
        Balances stock(folder.path());
        stock.give("heart", 60);
        stock.give("shield", 25);
        stock.give("bomb", 60);
        stock.give("shakabula", 15);
        stock.give("coins", 6000);
    }
    void TearDown() override { driver.reset(); }

    // Plays games to the end of the program's output, applying each line.
    // Returns the lines read (the start line checked against `model`).
    int runToEnd(Child& child, Model& model) {
        std::string line;
        int lines = 0;
        while (child.readLine(line)) {
            ++lines;
            Stored start;
            if (parseStart(line, start)) expectSame(start, model.stored, "the program's start");
            model.apply(line);
        }
        return lines;
    }

    engine::TempDir folder{"zk-soak"};
    std::unique_ptr<engine::TestDriver> driver;
};

TEST_F(SoakTest, CompleteGamesAddUpToTheStoredBalances) {
    Model model;
    model.stored = readStored(folder.path());
    Child child(folder.path(), 7, kGames);
    ASSERT_TRUE(child.started());
    runToEnd(child, model);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(model.games, kGames);
    expectSame(readStored(folder.path()), model.stored, "after the games");
    // The bot used its stock: hearts went in and power-ups were fired.
    EXPECT_LT(model.stored.balance["heart"], 60);
    EXPECT_LT(model.stored.balance["bomb"], 60);
    EXPECT_GT(model.stored.balance["coins"], 0);
    // ... and it went shopping.
    EXPECT_GT(model.purchases, 0);
}

// After a kill the program's next start shows what was stored. Everything
// reported before the kill must be there; beyond it, at most what the one
// game (and the one power-up) in flight could have booked.
TEST_F(SoakTest, KilledMidGameNeitherLosesNorDoublesWhatWasBooked) {
    Model model;
    model.stored = readStored(folder.path());
    std::mt19937 rng(20261224);
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE(testing::Message() << "kill " << round + 1);
        Child child(folder.path(), 100 + static_cast<unsigned>(round), 1000000);
        ASSERT_TRUE(child.started());
        std::string line;
        ASSERT_TRUE(child.readLine(line));  // "headless games"
        ASSERT_TRUE(child.readLine(line));
        Stored found;
        ASSERT_TRUE(parseStart(line, found)) << line;
        if (round > 0 && !purchaseInFlight(found, model.stored)) {
            const Stored& m = model.stored;
            // Nothing reported is lost ...
            EXPECT_GE(found.balance["coins"], m.balance.at("coins"));
            EXPECT_GE(found.highscore, m.highscore);
            EXPECT_GE(found.career, m.career);
            // ... and nothing beyond the game in flight was booked.
            EXPECT_EQ((found.balance["coins"] - m.balance.at("coins")) % 4, 0);
            const int heartsInFlight = std::min(m.balance.at("heart"), 4);
            EXPECT_TRUE(found.balance["heart"] == m.balance.at("heart") ||
                        found.balance["heart"] == m.balance.at("heart") - heartsInFlight)
                << found.balance["heart"] << " hearts, " << m.balance.at("heart") << " reported";
            for (const char* item : {"shield", "bomb", "shakabula"}) {
                const int gap = m.balance.at(item) - found.balance[item];
                EXPECT_TRUE(gap == 0 || gap == 1) << item << ": " << found.balance[item] << " stored, "
                                                  << m.balance.at(item) << " reported";
            }
        }
        model.stored = found;
        // Play for a random number of lines (power-ups and games), then a
        // random moment more, and kill.
        const int linesBeforeKill = std::uniform_int_distribution<int>(1, 12)(rng);
        for (int i = 0; i < linesBeforeKill && child.readLine(line); ++i) model.apply(line);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(rng)));
        child.kill();
        // Lines written before the kill and still in the pipe count as reported.
        while (child.readLine(line)) model.apply(line);
    }
    // A last run to its end reconciles exactly.
    Model last;
    {
        Child child(folder.path(), 999, 5);
        ASSERT_TRUE(child.started());
        std::string line;
        ASSERT_TRUE(child.readLine(line));
        ASSERT_TRUE(child.readLine(line));
        ASSERT_TRUE(parseStart(line, last.stored)) << line;
        runToEnd(child, last);
        EXPECT_EQ(child.wait(), 0);
    }
    EXPECT_EQ(last.games, 5);
    expectSame(readStored(folder.path()), last.stored, "after the last run");
}

}  // namespace

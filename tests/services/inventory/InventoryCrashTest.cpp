// Crash safety: a child process runs a long stream of purchases, gifts and
// takes and is killed with SIGKILL at random points. After every kill the
// stored balances must equal the state after exactly the operations the child
// finished, or after one more (the one in flight may have committed). A lost,
// doubled or half-applied operation matches neither.
#include "InventoryTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using services::InventoryError;
using services::SqliteInventoryService;

namespace {

const char* const kGoods[] = {"shakabula", "bomb", "heart", "heart_3", "shield"};
const std::map<std::string, int> kPrice = {
    {"shakabula", 5000}, {"bomb", 250}, {"heart", 750}, {"heart_3", 2000}, {"shield", 2000}};

struct Op {
    enum Kind { Give, Take, Buy } kind;
    std::string item;
    int amount = 0;
};

// The same seed gives the same stream in the child and in the parent.
class OpStream {
public:
    explicit OpStream(uint32_t seed) : _rng(seed) {}
    Op next() {
        int roll = pick(0, 99);
        const std::string good = kGoods[pick(0, 4)];
        if (roll < 35) return {Op::Give, "coins", pick(1, 3000)};
        if (roll < 75) return {Op::Buy, good, 0};
        if (roll < 90) return {Op::Take, good == "heart_3" ? "heart" : good, 1};
        if (roll < 95) return {Op::Take, "coins", pick(1, 500)};
        return {Op::Give, good, pick(1, 3)};
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    std::mt19937 _rng;
};

// What the balances must be: the service's rules, written plainly.
using Balances = std::map<std::string, int64_t>;

void applyToModel(Balances& b, const Op& op) {
    std::string holder = op.item == "heart_3" ? "heart" : op.item;
    int64_t units = op.item == "heart_3" ? 3 : 1;
    switch (op.kind) {
        case Op::Give: b[holder] += units * op.amount; break;
        case Op::Take:
            if (b[holder] >= units * op.amount) b[holder] -= units * op.amount;
            break;
        case Op::Buy:
            if (b["coins"] >= kPrice.at(op.item)) {
                b["coins"] -= kPrice.at(op.item);
                b[holder] += units;
            }
            break;
    }
}

void applyToService(SqliteInventoryService& svc, const Op& op) {
    InventoryError ignored;
    switch (op.kind) {
        case Op::Give: svc.giveItem(op.item, op.amount, &ignored); break;
        case Op::Take: svc.takeItem(op.item, op.amount, &ignored); break;
        case Op::Buy: svc.buyItem(op.item, &ignored); break;
    }
}

Balances normalised(Balances b) {
    for (const char* id : {"coins", "shakabula", "bomb", "heart", "shield"}) b[id] += 0;
    b.erase("heart_3");
    return b;
}

std::string describe(const Balances& b) {
    std::string s;
    for (const auto& [id, v] : b) s += id + "=" + std::to_string(v) + " ";
    return s;
}

TEST(InventoryCrash, KilledMidStreamNeverLosesOrDoublesAnOperation) {
    engine::AutoreleasePool pool;
    engine::TempDir dir{"zk-inventory"};
    engine::LogCapture logs;
    const std::string path = dir.path() + "/balances.db";
    std::random_device seeds;
    Balances expected = normalised({});

    for (int round = 0; round < 10; ++round) {
        const uint32_t seed = seeds();
        std::mt19937 killRng(seed ^ 0x9e3779b9u);
        const uint32_t killAfter = std::uniform_int_distribution<uint32_t>(1, 2000)(killRng);
        // A random pause before the kill spreads the kill points over every
        // step of an operation, not just its start.
        const useconds_t killDelay = std::uniform_int_distribution<useconds_t>(0, 3000)(killRng);
        SCOPED_TRACE("round " + std::to_string(round) + " seed " + std::to_string(seed));

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            engine::AutoreleasePool childPool;
            SqliteInventoryService svc(path);
            svc.setCommonParams(zktest::commonParams("crash-test-secret-0123456789-abcdefghi"));
            svc.initShared(zktest::TestCatalogue::create(), {});
            OpStream ops(seed);
            for (uint32_t done = 1; done < 1000000; ++done) {
                applyToService(svc, ops.next());
                // Reported only once the operation has returned.
                if (::write(fds[1], &done, sizeof done) != sizeof done) ::_exit(2);
            }
            ::_exit(3);
        }
        ::close(fds[1]);
        uint32_t done = 0, value = 0;
        bool killed = false;
        while (::read(fds[0], &value, sizeof value) == sizeof value) {
            done = value;
            if (!killed && done >= killAfter) {
                ::usleep(killDelay);
                ::kill(pid, SIGKILL);
                killed = true;
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        // The state after `done` operations, and after one more.
        OpStream replay(seed);
        Balances afterDone = expected;
        for (uint32_t i = 0; i < done; ++i) applyToModel(afterDone, replay.next());
        Balances afterNext = afterDone;
        applyToModel(afterNext, replay.next());
        afterDone = normalised(afterDone);
        afterNext = normalised(afterNext);

        SqliteInventoryService reader(path);
        reader.setCommonParams(zktest::commonParams("crash-test-secret-0123456789-abcdefghi"));
        reader.initShared(zktest::TestCatalogue::create(), {});
        Balances stored;
        for (const char* id : {"coins", "shakabula", "bomb", "heart", "shield"}) {
            InventoryError e;
            stored[id] = reader.getItemBalance(id, &e);
            ASSERT_FALSE(e) << e.getMessage();
        }
        stored = normalised(stored);
        ASSERT_TRUE(stored == afterDone || stored == afterNext)
            << "after " << done << " operations\n stored:   " << describe(stored)
            << "\n expected: " << describe(afterDone) << "\n or:       " << describe(afterNext);
        if (std::getenv("ZK_TEST_LOGS"))
            std::fprintf(stderr, "round %d: killed %u us after %u, %u done, %s\n", round, killDelay, killAfter, done,
                         stored == afterDone ? "last one not committed" : "last one committed");
        expected = stored;
    }
    // The stream really moved coins around.
    EXPECT_GT(expected["coins"] + expected["bomb"] + expected["heart"] + expected["shield"] + expected["shakabula"], 0);
    EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
}

}  // namespace

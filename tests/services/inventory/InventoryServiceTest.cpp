/*
 * Drives SqliteInventoryService against a real database file in a temporary folder and checks the
 * balances, error codes, events and log lines that result. The fixture's open() builds a service
 * with the test catalogue and a recording handler, and reopen() closes it and starts again on the
 * same file, so later reads show what reached the disk. Ordinary tests go through give() and
 * balance(), which fail the test on an unexpected error. The last tests prepare unusable, damaged
 * or write-protected files and check that the service reports the problem and leaves the files as
 * they were.
 */
#include "InventoryTestSupport.h"

#include "engine/storage/SqliteDatabase.h"
#include "engine/testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sqlite3.h>

using services::InventoryError;
using services::SqliteInventoryService;
using Code = services::InventoryError::Code;

namespace {

constexpr char kSecret[] = "test-secret-0123456789-abcdefghijklmno";
// The size counts the closing NUL, so the secret has 38 characters. SecretIsNeverLogged appends
// one more to get a value of the wrong length, so a change of length here affects that test too.
static_assert(sizeof(kSecret) == 39);

// Members are destroyed in reverse order of declaration, so the pool goes last, after the service,
// the log capture and the folder. Objects from the create() functions are autoreleased, and the
// tests keep raw pointers to them.
class InventoryServiceTest : public ::testing::Test {
protected:
    void TearDown() override { svc.reset(); }

    std::string dbPath() const { return dir.path() + "/balances.db"; }
    // The order matters: the handler is added after initShared, and the first handler added to a
    // ready service is told "initialized" at once. Clearing the events drops that entry, so tests
    // start with an empty record.
    void open() {
        svc = std::make_unique<SqliteInventoryService>(dbPath());
        svc->setCommonParams(zktest::commonParams(kSecret));
        svc->initShared(zktest::TestCatalogue::create(), {});
        handler = zktest::RecordingHandler::create();
        svc->addEventHandler(handler);
        handler->events.clear();
    }
    // The old service must be gone before the new one opens the same file. The handler is replaced
    // as well, so a pointer taken from it earlier no longer sees events.
    void reopen() {
        svc.reset();
        open();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. It may also be
    // called from inside an event, as the purchase order test does.
    int balance(const std::string& id) {
        InventoryError e;
        int b = svc->getItemBalance(id, &e);
        EXPECT_FALSE(e) << e.getMessage();
        return b;
    }
    // ASSERT leaves only this helper, not the calling test, so after a failed gift the test still
    // runs on with the failure recorded.
    void give(const std::string& id, int amount) {
        InventoryError e;
        svc->giveItem(id, amount, &e);
        ASSERT_FALSE(e) << e.getMessage();
    }
    // The order is coins, shakabula, bomb, heart, shield; expected vectors must follow it. The
    // pack heart_3 is left out because its units are counted under heart.
    std::vector<int> allBalances() {
        std::vector<int> out;
        for (const char* id : {"coins", "shakabula", "bomb", "heart", "shield"}) out.push_back(balance(id));
        return out;
    }

    engine::AutoreleasePool pool;
    engine::TempDir dir{"zk-inventory"};
    engine::LogCapture logs;
    std::unique_ptr<SqliteInventoryService> svc;
    zktest::RecordingHandler* handler = nullptr;
};

TEST_F(InventoryServiceTest, BalancesStartAtZeroAndPersist) {
    open();
    EXPECT_EQ(allBalances(), (std::vector<int>{0, 0, 0, 0, 0}));
    give("coins", 1234);
    give("shield", 3);
    reopen();
    EXPECT_EQ(allBalances(), (std::vector<int>{1234, 0, 0, 0, 3}));
    EXPECT_EQ(balance("heart_3"), 0);  // a pack keeps no balance of its own
    EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
}

TEST_F(InventoryServiceTest, PurchaseCases) {
    // The item bought and the good checked are separate fields because a pack is credited to
    // another item: buying heart_3 is checked through heart. For refused purchases goodAfter is 0,
    // which shows that nothing was handed out.
    struct Case {
        int coins;
        std::string item;
        Code expected;
        int coinsAfter;
        std::string good;
        int goodAfter;
    };
    const Case cases[] = {
        {2000, "heart_3", Code::None, 0, "heart", 3},             // exactly enough; a pack adds its amount
        {1999, "heart_3", Code::InsufficientFunds, 1999, "heart", 0},
        {250, "bomb", Code::None, 0, "bomb", 1},
        {249, "bomb", Code::InsufficientFunds, 249, "bomb", 0},  // one coin short
        {5001, "shakabula", Code::None, 1, "shakabula", 1},
        {760, "heart", Code::None, 10, "heart", 1},
        {2000, "shield", Code::None, 0, "shield", 1},
        {0, "shield", Code::InsufficientFunds, 0, "shield", 0},
        {900, "coins", Code::NotPurchasable, 900, "bomb", 0},
        {900, "laser", Code::UnknownItem, 900, "bomb", 0},
        {900, "", Code::UnknownItem, 900, "bomb", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item + " with " + std::to_string(c.coins) + " coins");
        // Committed balances may sit in the -wal file as well as in the main one, so all of them
        // go before each case. Removing a file that does not exist is not an error, which covers
        // the first round.
        std::filesystem::remove(dbPath());
        std::filesystem::remove(dbPath() + "-wal");
        std::filesystem::remove(dbPath() + "-shm");
        reopen();
        // The case with 0 coins also needs a gift of zero to be accepted, since give() fails on
        // any error.
        give("coins", c.coins);
        InventoryError e;
        svc->buyItem(c.item, &e);
        EXPECT_EQ(e.getCode(), c.expected) << e.getMessage();
        reopen();  // final once buyItem returns, and on disk
        EXPECT_EQ(balance("coins"), c.coinsAfter);
        EXPECT_EQ(balance(c.good), c.goodAfter);
    }
}

// The start is reported before anything is changed, the other three events once the purchase can
// be read back. Reading balances inside the callback is what tells the two apart.
TEST_F(InventoryServiceTest, PurchaseEventsComeInOrderAfterTheCommit) {
    open();
    give("coins", 2100);
    handler->events.clear();
    // Inside each event the balances already show the purchase.
    std::vector<std::string> seen;
    // Calls back into the service while it is still dispatching. The lambda holds references to
    // locals of this test, so it must not outlive them.
    handler->inside = [&](const std::string& event) {
        seen.push_back(event + " | coins=" + std::to_string(balance("coins")) +
                       " heart=" + std::to_string(balance("heart")));
    };
    InventoryError e;
    svc->buyItem("heart_3", &e);
    ASSERT_FALSE(e) << e.getMessage();
    // The price is 2000 and the pack holds 3, so 2100 coins become 100 and hearts go from 0 to 3.
    // The coins event already shows heart=3, so both changes are visible before the first balance
    // event goes out.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "started heart_3 | coins=2100 heart=0",
                        "currency coins 100 -2000 | coins=100 heart=3",
                        "good heart 3 3 | coins=100 heart=3",
                        "purchased heart_3 | coins=100 heart=3",
                    }));

    // A refused purchase only reports its start.
    handler->inside = nullptr;
    handler->events.clear();
    e.clear();
    svc->buyItem("bomb", &e);
    EXPECT_EQ(e.getCode(), Code::InsufficientFunds);
    // The message must give both the price and the holding: one purchase left 100 coins and a bomb
    // costs 250.
    EXPECT_NE(e.getMessage().find("250 needed, 100 held"), std::string::npos) << e.getMessage();
    EXPECT_EQ(handler->events, (std::vector<std::string>{"started bomb"}));
    // Unknown items and the currency itself raise nothing at all.
    handler->events.clear();
    e.clear();
    svc->buyItem("laser", &e);
    e.clear();
    svc->buyItem("coins", &e);
    EXPECT_TRUE(handler->events.empty());
}

// Events carry the new balance and then the signed change: 100, then 100 + 2500 = 2600, then 2600
// - 10 = 2590, then 2590 - 250 = 2340. The calls with nullptr also show that a caller may decline
// the error details.
TEST_F(InventoryServiceTest, OneCurrencyEventPerChangeOfCoins) {
    open();
    give("coins", 100);
    give("coins", 2500);
    svc->takeItem("coins", 10, nullptr);
    svc->buyItem("bomb", nullptr);
    give("coins", 0);                     // no change, no event
    svc->takeItem("coins", 5000, nullptr);  // refused, no event
    std::vector<std::string> currency;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It drops the started, good and purchased events of the bomb.
    for (const auto& ev : handler->events)
        if (ev.rfind("currency ", 0) == 0) currency.push_back(ev);
    EXPECT_EQ(currency, (std::vector<std::string>{"currency coins 100 100", "currency coins 2600 2500",
                                                  "currency coins 2590 -10", "currency coins 2340 -250"}));
}

TEST_F(InventoryServiceTest, GiveAndTakeCases) {
    // Balances carry over from row to row, so moving or removing a row changes what the later ones
    // must expect. For refused operations, `after` is the balance before the call.
    struct Case {
        const char* op;  // "give" or "take"
        std::string item;
        int amount;
        Code expected;
        std::string checked;
        int after;
    };
    // Applied in order on one store.
    const Case cases[] = {
        {"give", "bomb", 3, Code::None, "bomb", 3},
        {"take", "bomb", 1, Code::None, "bomb", 2},
        {"take", "bomb", 3, Code::InsufficientBalance, "bomb", 2},  // never below zero
        {"take", "bomb", 2, Code::None, "bomb", 0},
        {"give", "heart_3", 2, Code::None, "heart", 6},  // a pack gives its amount each
        {"take", "heart_3", 1, Code::None, "heart", 3},
        {"give", "shield", -1, Code::InvalidAmount, "shield", 0},
        {"take", "shield", -1, Code::InvalidAmount, "shield", 0},
        {"give", "laser", 1, Code::UnknownItem, "shield", 0},
        {"give", "coins", 2147483647, Code::None, "coins", 2147483647},
        {"give", "coins", 1, Code::InvalidAmount, "coins", 2147483647},  // would overflow
        {"take", "coins", 2147483647, Code::None, "coins", 0},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.amount) + " " + c.item);
        InventoryError e;
        if (std::string(c.op) == "give")
            svc->giveItem(c.item, c.amount, &e);
        else
            svc->takeItem(c.item, c.amount, &e);
        EXPECT_EQ(e.getCode(), c.expected) << e.getMessage();
        EXPECT_EQ(balance(c.checked), c.after);
    }
    handler->events.clear();
    give("heart_3", 1);
    // The table leaves 3 hearts: two packs gave 6 and taking one pack removed 3. One more pack
    // makes 6, and the event names heart with the units added, not heart_3 with the number of
    // packs.
    EXPECT_EQ(handler->events, (std::vector<std::string>{"good heart 6 3"}));
}

TEST_F(InventoryServiceTest, FailedWriteInsideAPurchaseChangesNothing) {
    open();
    give("coins", 3000);
    // The trigger below fires on UPDATE only, so a heart balance is stored beforehand; inserting a
    // new row would not set it off.
    give("heart", 1);
    {
        // Another writer makes the store refuse any new balance for "heart".
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
        // A trigger belongs to the database schema, so it also binds the service's own connection
        // and stays after this one closes. RAISE(ABORT) undoes only the failing statement and
        // leaves the transaction open, so the coins come back only if the service rolls back the
        // whole purchase.
        ASSERT_EQ(sqlite3_exec(other,
                               "CREATE TRIGGER refuse BEFORE UPDATE ON balances WHEN new.item_id = 'heart' "
                               "BEGIN SELECT RAISE(ABORT, 'refused by test'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    handler->events.clear();
    InventoryError e;
    svc->buyItem("heart_3", &e);
    EXPECT_EQ(e.getCode(), Code::StorageFailure);
    EXPECT_NE(e.getMessage().find("refused by test"), std::string::npos) << e.getMessage();
    EXPECT_EQ(balance("coins"), 3000);  // the price taken first was rolled back
    EXPECT_EQ(balance("heart"), 1);
    // Exactly two events: the start and the error. A currency event here would mean that a change
    // was announced which never took effect.
    ASSERT_EQ(handler->events.size(), 2u);
    EXPECT_EQ(handler->events[0], "started heart_3");
    EXPECT_EQ(handler->events[1].rfind("error ", 0), 0u) << handler->events[1];
    // The store goes on working for everything else.
    e.clear();
    svc->buyItem("bomb", &e);
    EXPECT_FALSE(e) << e.getMessage();
    EXPECT_EQ(balance("coins"), 2750);
}

// Builds the service by hand instead of calling open(), because open() would use up the one
// "initialized" event and hide the state before initShared.
TEST_F(InventoryServiceTest, ReadinessReachesTheFirstHandlerOnce) {
    svc = std::make_unique<SqliteInventoryService>(dbPath());
    InventoryError e;
    EXPECT_EQ(svc->getItemBalance("coins", &e), 0);
    EXPECT_EQ(e.getCode(), Code::NotInitialized);
    e.clear();
    svc->buyItem("bomb", &e);
    EXPECT_EQ(e.getCode(), Code::NotInitialized);

    svc->setCommonParams(zktest::commonParams(kSecret));
    svc->initShared(zktest::TestCatalogue::create(), {});
    auto* first = zktest::RecordingHandler::create();
    auto* second = zktest::RecordingHandler::create();
    svc->addEventHandler(first);
    svc->addEventHandler(second);
    svc->addEventHandler(first);  // once only
    EXPECT_EQ(first->events, (std::vector<std::string>{"initialized"}));
    EXPECT_TRUE(second->events.empty());
    give("coins", 5);
    EXPECT_EQ(first->events.back(), "currency coins 5 5");
    EXPECT_EQ(second->events, (std::vector<std::string>{"currency coins 5 5"}));
    svc->removeEventHandler(first);
    give("coins", 5);
    // The first handler has "initialized" and one gift, although it was added twice; a double
    // entry would have recorded the gift twice. The second handler has both gifts, the later one
    // sent after the first handler was removed.
    EXPECT_EQ(first->events.size(), 2u);
    EXPECT_EQ(second->events.size(), 2u);
}

// The handler from open() was added before `other`, so its callback runs first. The nested gift is
// therefore delivered in full before `other` hears of the purchase that caused it.
TEST_F(InventoryServiceTest, HandlerMayRemoveItselfAndCallTheServiceFromAnEvent) {
    open();
    auto* other = zktest::RecordingHandler::create();
    svc->addEventHandler(other);
    handler->inside = [&](const std::string& event) {
        if (event == "purchased bomb") {
            // Removal comes before the gift, so this handler does not record the nested coins
            // event. The last check, that its record ends with "purchased bomb", depends on this
            // order.
            svc->removeEventHandler(handler);
            svc->giveItem("coins", 1, nullptr);  // a fresh transaction
        }
    };
    give("coins", 250);
    svc->buyItem("bomb", nullptr);
    EXPECT_EQ(balance("coins"), 1);
    // The nested gift reaches the other handler inside the purchase's dispatch.
    EXPECT_EQ(other->events, (std::vector<std::string>{"currency coins 250 250", "started bomb", "currency coins 0 -250",
                                                       "good bomb 1 1", "currency coins 1 1", "purchased bomb"}));
    EXPECT_EQ(handler->events.back(), "purchased bomb");
}

TEST_F(InventoryServiceTest, SecretIsNeverLogged) {
    open();
    InventoryError e;
    svc->buyItem("shakabula", &e);
    svc->logException("HUD", e);
    e.clear();
    svc->takeItem("laser", 1, &e);
    svc->logException("HUD", e);
    svc->logDebug("STOREEventHandler >>>", "CurrencyBalanceChanged");
    svc->setCommonParams(zktest::commonParams(std::string(kSecret) + "x"));  // wrong length
    svc->initShared(zktest::TestCatalogue::create(), {});
    // Guards the indexes below. The first three lines come from the two logException calls and
    // logDebug, so the refused operations log nothing themselves; what follows comes from the
    // wrong-length secret and the second initShared.
    ASSERT_GE(logs.lines().size(), 4u);
    EXPECT_EQ(logs.lines()[0], "HUD error InsufficientFunds: not enough \"coins\" to buy \"shakabula\": 5000 needed, 0 held");
    EXPECT_EQ(logs.lines()[1], "HUD error UnknownItem: unknown item \"laser\"");
    EXPECT_EQ(logs.lines()[2], "STOREEventHandler >>> CurrencyBalanceChanged");
    // The longer secret begins with kSecret, so this one search finds either of them.
    for (const std::string& line : logs.lines()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

// A bad balance database: every operation reports an error, one log line
// says why, and the file is neither changed nor moved.
TEST_F(InventoryServiceTest, UnusableDatabaseFailsEveryOperationAndIsLeftAlone) {
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> make;
    };
    // The folder case puts a directory where the database file should be. The last case does
    // nothing here, because its path is set up in the loop.
    const Case cases[] = {
        {"garbage", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(8192, '\x5a'); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directories(p + "/inside"); }},
        {"missing parent", [](const std::string&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TempDir caseDir{"zk-inventory"};
        std::string path = caseDir.path() + "/balances.db";
        // An ordinary file stands where the parent folder should be, so the database cannot be
        // created and neither can its folder.
        if (c.name == "missing parent") {
            std::ofstream(caseDir.path() + "/file") << "x";
            path = caseDir.path() + "/file/balances.db";
        }
        c.make(path);
        // Taken after the case is set up and before the service opens the path, so any difference
        // later is the service's doing.
        auto before = std::filesystem::directory_iterator(caseDir.path());
        std::vector<std::string> namesBefore;
        for (const auto& en : before) namesBefore.push_back(en.path().filename().string());

        logs.clear();
        SqliteInventoryService bad(path);
        bad.setCommonParams(zktest::commonParams(kSecret));
        bad.initShared(zktest::TestCatalogue::create(), {});
        auto* h = zktest::RecordingHandler::create();
        bad.addEventHandler(h);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find(path), std::string::npos) << logs.lines()[0];
        // On failure the first handler receives the error in place of "initialized".
        ASSERT_EQ(h->events.size(), 1u);
        EXPECT_EQ(h->events[0].rfind("error ", 0), 0u);

        InventoryError e;
        EXPECT_EQ(bad.getItemBalance("coins", &e), 0);
        EXPECT_EQ(e.getCode(), Code::StorageUnavailable);
        e.clear();
        bad.giveItem("coins", 10, &e);
        EXPECT_EQ(e.getCode(), Code::StorageUnavailable);
        e.clear();
        bad.takeItem("coins", 10, &e);
        EXPECT_EQ(e.getCode(), Code::StorageUnavailable);
        e.clear();
        bad.buyItem("bomb", &e);
        EXPECT_EQ(e.getCode(), Code::StorageUnavailable);
        EXPECT_NE(e.getMessage().find(path), std::string::npos);
        // Still the one line from opening: the four failed operations report through their error
        // argument and add nothing to the log.
        EXPECT_EQ(logs.lines().size(), 1u);

        std::vector<std::string> namesAfter;
        for (const auto& en : std::filesystem::directory_iterator(caseDir.path()))
            namesAfter.push_back(en.path().filename().string());
        // Directory iteration has no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(namesBefore.begin(), namesBefore.end());
        std::sort(namesAfter.begin(), namesAfter.end());
        if (c.name == "garbage") {
            // SQLite may leave an empty shared-memory index beside it; nothing else.
            std::erase_if(namesAfter, [](const std::string& n) { return n.ends_with("-shm") || n.ends_with("-wal"); });
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(8192, '\x5a'));
        }
        EXPECT_EQ(namesAfter, namesBefore);
    }
}

// A damaged file with committed changes still in its journal: the failed
// open must not fold the journal into the file or delete it.
TEST_F(InventoryServiceTest, DamagedFileKeepsItsJournalUntouched) {
    {
        // Pages of other data that the gifts below will not touch.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; CREATE TABLE filler (x TEXT);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                               "INSERT INTO filler SELECT printf('%0200d', i) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closing the only connection folds the journal into the main file, so the filler pages
        // are there to be damaged later.
        sqlite3_close(db);
    }
    // The gifts are made in a child because a service closed in the normal way would let SQLite
    // fold the journal in and delete it. Only a killed process leaves it behind.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        engine::AutoreleasePool childPool;
        SqliteInventoryService child(dbPath());
        child.initShared(zktest::TestCatalogue::create(), {});
        for (int i = 0; i < 50; ++i) child.giveItem("coins", 1, nullptr);
        ::raise(SIGKILL);  // no checkpoint: the gifts sit in the journal
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(std::filesystem::file_size(dbPath() + "-wal"), 0u);

    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string mainBytes = read(dbPath());
    ASSERT_GT(mainBytes.size(), 8 * 4096u);
    // With pages of 4096 bytes this overwrites bytes 12288 to 24575, the fourth to sixth pages.
    // The 300 rows of 200 characters take about 60000 bytes, and the size check above keeps the
    // range inside the file. The header on the first page stays intact.
    for (size_t i = 3 * 4096; i < 6 * 4096; ++i) mainBytes[i] = static_cast<char>(0xA5);  // filler pages
    std::ofstream(dbPath(), std::ios::binary | std::ios::trunc) << mainBytes;
    const std::string walBytes = read(dbPath() + "-wal");

    {
        SqliteInventoryService bad(dbPath());
        bad.initShared(zktest::TestCatalogue::create(), {});
        InventoryError e;
        bad.getItemBalance("coins", &e);
        EXPECT_EQ(e.getCode(), Code::StorageUnavailable);
        EXPECT_NE(e.getMessage().find("damaged"), std::string::npos) << e.getMessage();
    }
    // Compared only after the service is destroyed, because closing the last connection is another
    // point at which SQLite could fold in and delete the journal.
    EXPECT_EQ(read(dbPath()), mainBytes);
    EXPECT_EQ(read(dbPath() + "-wal"), walBytes);
}

// The same rule as the settings store: a healthy balance file that cannot
// be written is read, never replaced, and every change is refused (so no
// balance lives only in memory). The child runs unprivileged so the modes
// bind even for the superuser.
TEST_F(InventoryServiceTest, HealthyFileThatCannotBeWrittenIsReadAndChangesAreRefused) {
    struct Case {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
    };
    // In the first case the file itself refuses writes. In the second the file is writable, but
    // nothing can be created beside it, which a journal would need.
    for (const Case& c : {Case{"read-only file", 0444, 0700}, Case{"read-only folder", 0600, 0500}}) {
        SCOPED_TRACE(c.name);
        engine::TempDir caseDir{"zk-inventory-ro"};
        const std::string folder = caseDir.path() + "/data";
        const std::string path = folder + "/balances.db";
        std::filesystem::create_directories(folder);
        {
            // The block closes the writer before the bytes are read, so the 30 coins are in the
            // main file and no journal is left to upset the comparison of names.
            SqliteInventoryService writer(path);
            writer.initShared(zktest::TestCatalogue::create(), {});
            writer.giveItem("coins", 30, nullptr);
        }
        auto read = [](const std::string& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string bytes = read(path);
        engine::testing::prepareForUnprivilegedChild(caseDir.path());
        ::chmod(path.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderMode);
        logs.clear();
        // Test failures raised in the child would not reach this process, so the child gathers its
        // findings as text and an empty string means success. The log is checked in there for the
        // same reason.
        std::string problems = engine::testing::runUnprivileged([&] {
            std::string out;
            SqliteInventoryService ro(path);
            ro.setCommonParams(zktest::commonParams(kSecret));
            ro.initShared(zktest::TestCatalogue::create(), {});
            InventoryError e;
            if (ro.getItemBalance("coins", &e) != 30 || e) out += "the balance was not read: " + e.getMessage() + "; ";
            e.clear();
            ro.giveItem("coins", 5, &e);
            if (e.getCode() != Code::StorageUnavailable) out += "a gift was not refused; ";
            e.clear();
            ro.buyItem("bomb", &e);
            if (e.getCode() != Code::StorageUnavailable) out += "a purchase was not refused; ";
            e.clear();
            if (ro.getItemBalance("coins", &e) != 30) out += "the balance changed; ";
            // One line covers the opening and both refused changes; the refusals must not add
            // their own.
            if (logs.lines().size() != 1)
                out += "expected one log line, got " + std::to_string(logs.lines().size()) + "; ";
            else if (logs.lines()[0].find("cannot be written") == std::string::npos ||
                     logs.lines()[0].find(path) == std::string::npos)
                out += "unexpected log line: " + logs.lines()[0];
            return out;
        });
        EXPECT_EQ(problems, "");
        ::chmod(folder.c_str(), 0700);
        EXPECT_TRUE(read(path) == bytes);
        std::vector<std::string> names;
        for (const auto& en : std::filesystem::directory_iterator(folder)) names.push_back(en.path().filename().string());
        // Neither a journal nor a replacement file may remain beside the database.
        EXPECT_EQ(names, std::vector<std::string>{"balances.db"});
    }
}

}  // namespace

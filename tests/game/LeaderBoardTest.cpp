#include "Classes/LeaderBoard.h"

#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/storage/UserDefault.h"
#include "tests/game/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using online::Arrival;
using online::Reply;

namespace {

// Compared as a whole, blanks included. The 7 comes from pageFor() and the 4321 from the stored
// high score set in SetUp().
const char* const kRankLine7 = "Your Rank : 7                                            Your Score : 4321";

// The page at the offset of the query: rank 7 and `rows` players named
// "P<n>" with score 1000 - n, numbered from offset + 1.
Reply pageFor(const Arrival& a, int rows = 8) {
    // For "offset=8&limit=8" the match is at 0, atoi starts 7 characters on and stops at the
    // ampersand, giving 8. A query without an offset counts as the first page.
    const auto at = a.query.find("offset=");
    const int offset = at == std::string::npos ? 0 : std::atoi(a.query.c_str() + at + 7);
    std::string body = R"({"status":"success","rank":7,"leaderboard":[)";
    for (int i = 0; i < rows; ++i) {
        const int n = offset + 1 + i;
        // The comma goes before every row but the first. With offset 8 and i = 0, n is 9 and the
        // row is ["P9","991"].
        body += (i ? "," : "") + std::string("[\"P") + std::to_string(n) + "\",\"" + std::to_string(1000 - n) + "\"]";
    }
    Reply r;
    r.body = body + "]}";
    return r;
}

// Used both to choose the scripted answer and to count requests, so the two agree on what a page
// is.
bool isPage(const Arrival& a) { return a.method == "GET" && a.path.find("/apps/score/") != std::string::npos; }

class LeaderBoardTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The player's own score on the rank line is this value; the scripted reply carries only
        // the rank.
        engine::UserDefault::getInstance()->setIntegerForKey("highscore", 4321);
    }
    // The scripted service answers pages with `script`, everything else with success.
    void serve(std::function<Reply(const Arrival&)> page) {
        // May be called again within a test: the new service replaces the old one, and the base
        // URL must then be set anew to follow it.
        server = std::make_unique<online::ScriptedServer>();
        server->setScript([page](const Arrival& a) { return isPage(a) ? page(a) : Reply{}; });
        KovaniProfileManager::setBaseUrl(server->baseUrl());
    }
    // An open social session (an interactive login, as the title screen starts one).
    void logIn() {
        startSession();
        FBManager::getInstance()->login();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(quorl::facebook::Session::getActiveSession()->isOpened());
        // The login writes log lines of its own; without this, later log checks would see them.
        driver->clearLog();
    }
    LeaderBoard* open() {
        LeaderBoard* board = push<LeaderBoard>(LeaderBoard::createScene());
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_NE(board, nullptr);
        return board;
    }
    // Counts requests that arrived, whether or not the screen was still there for the answer.
    // Needs serve() first, as it reads the server.
    int pagesAsked() const {
        int n = 0;
        for (const Arrival& a : server->arrivals()) n += isPage(a) ? 1 : 0;
        return n;
    }
    // Keeps the order of the labels, so row r starts at index 3 * r: index 21 is the rank of the
    // eighth row.
    std::vector<std::string> rowTexts(const LeaderBoard* board) const {
        std::vector<std::string> texts;
        for (engine::Label* label : board->getRowLabels()) texts.push_back(label->getString());
        return texts;
    }

    std::unique_ptr<online::ScriptedServer> server;
};

TEST(LeaderBoardRankText, ByTheLastDigitWithElevenToThirteenApart) {
    const std::pair<int, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {10, "10th"},   {11, "11th"},
        {12, "12th"},   {13, "13th"},   {14, "14th"},   {21, "21st"},   {22, "22nd"},   {23, "23rd"},
        {101, "101st"}, {111, "111st"}, {112, "112nd"}, {113, "113rd"}, {1000, "1000th"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(LeaderBoard::GetRankString(n), text) << n;
}

TEST_F(LeaderBoardTest, FirstPageNumbersOneToEightAndTheNextNineToSixteen) {
    serve([](const Arrival& a) { return pageFor(a); });
    logIn();
    LeaderBoard* board = open();
    // Eight rows of three labels make 24.
    ASSERT_TRUE(waitFor([&] { return board->getRowLabels().size() == 24; }));
    auto rows = rowTexts(board);
    EXPECT_EQ(rows[0], "1st");
    EXPECT_EQ(rows[1], "P1");
    EXPECT_EQ(rows[2], "999");
    EXPECT_EQ(rows[21], "8th");
    EXPECT_EQ(rows[22], "P8");
    EXPECT_TRUE(hasText(board, kRankLine7));
    EXPECT_TRUE(driver->hasLog("Printing Scores Rank"));
    EXPECT_EQ(server->arrivals().back().query, "offset=0&limit=8");
    // The row labels carry the counter's values, one each.
    const int firstTag = board->getRowLabels().at(0)->getTag();
    // The first label took firstTag and the last firstTag + 23, so the counter stands one past the
    // last tag in use.
    EXPECT_EQ(LeaderBoard::tag, firstTag + 24);

    driver->audio()->clear();
    board->loadNext(nullptr);
    EXPECT_EQ(played("click_button.aac"), 1);
    // The old rows go at once, before the reply, so the wait for 24 labels below can only be met
    // by the new page.
    EXPECT_TRUE(board->getRowLabels().empty());
    // The label has left the screen itself, not just the list.
    EXPECT_EQ(board->getChildByTag(firstTag), nullptr);
    ASSERT_TRUE(waitFor([&] { return board->getRowLabels().size() == 24; }));
    rows = rowTexts(board);
    EXPECT_EQ(rows[0], "9th");
    EXPECT_EQ(rows[1], "P9");
    EXPECT_EQ(rows[21], "16th");
    EXPECT_EQ(board->getOffset(), 8);
    EXPECT_EQ(server->arrivals().back().query, "offset=8&limit=8");

    board->loadPrevious(nullptr);
    ASSERT_TRUE(waitFor([&] { return board->getRowLabels().size() == 24; }));
    EXPECT_EQ(rowTexts(board)[0], "1st");
}

// The reply holds other players' names (and the player's own): its line
// shows the members and their sizes, never the names or scores.
TEST_F(LeaderBoardTest, TheReplyIsLoggedAsItsMembersAndSizes) {
    serve([](const Arrival& a) { return pageFor(a); });
    logIn();
    LeaderBoard* board = open();
    ASSERT_TRUE(waitFor([&] { return board->getRowLabels().size() == 24; }));
    std::vector<std::string> lines;
    for (const std::string& line : driver->logLines()) {
        if (line.find("The Scores Data: ") != std::string::npos) lines.push_back(line);
        for (const char* name : {"P1", "P8", "999"}) EXPECT_EQ(line.find(name), std::string::npos) << line;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("The Scores Data: {leaderboard:[8 elements],rank:<number>,status:<7 bytes>}"),
              std::string::npos)
        << lines[0];
}

TEST_F(LeaderBoardTest, PreviousOnTheFirstPageOnlyClicks) {
    serve([](const Arrival& a) { return pageFor(a); });
    logIn();
    LeaderBoard* board = open();
    ASSERT_TRUE(waitFor([&] { return board->getRowLabels().size() == 24; }));
    // The first page's traffic must be over before the count is taken, or a late request would
    // look like one caused by the button.
    ASSERT_TRUE(settle());
    const int asked = pagesAsked();
    driver->audio()->clear();
    driver->clearLog();
    board->loadPrevious(nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(played("click_button.aac"), 1);
    EXPECT_EQ(board->getOffset(), 0);
    EXPECT_EQ(board->getRowLabels().size(), 24u);
    EXPECT_EQ(pagesAsked(), asked);
    // An unchanged label count could also come from clearing and rebuilding the page; the missing
    // log line rules out the clearing.
    EXPECT_FALSE(driver->hasLog("Removing the labels"));
}

TEST_F(LeaderBoardTest, AnEmptyPageShowsOnlyTheRankLine) {
    serve([](const Arrival& a) { return pageFor(a, 0); });
    logIn();
    LeaderBoard* board = open();
    // There are no rows to wait for, so the log line tells that the reply has been handled.
    ASSERT_TRUE(waitFor([&] { return driver->hasLog("Printing Scores Rank"); }));
    EXPECT_TRUE(board->getRowLabels().empty());
    EXPECT_EQ(labelTexts(board), std::vector<std::string>{kRankLine7});
}

TEST_F(LeaderBoardTest, AReplyWithoutANumericRankCannotConnect) {
    // Valid JSON in each case, but without a number as rank: other types at the top, no rank at
    // all, or a rank that is text. The fifth has a usable leaderboard, which does not help it.
    const char* const bodies[] = {"[]", "null", R"("busy")", R"({"status":"error","message":"down"})",
                                  R"({"rank":"first","leaderboard":[["A","1"]]})", R"([["Ann","10"]])"};
    logIn();
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const std::string text = body;
        serve([text](const Arrival&) {
            Reply r;
            r.body = text;
            return r;
        });
        // Needed in each round: the line waited for below would otherwise still be there from the
        // round before.
        driver->clearLog();
        LeaderBoard* board = open();
        ASSERT_TRUE(waitFor([&] { return driver->hasLog("The Scores Data"); }));
        EXPECT_EQ(labelTexts(board), std::vector<std::string>{LeaderBoard::kNoConnectionText});
        EXPECT_TRUE(board->getRowLabels().empty());
        board->leave(nullptr);
        driver->step(2);
    }
}

TEST_F(LeaderBoardTest, AStoppedServiceLeavesTheScreenAsItIs) {
    KovaniProfileManager::setBaseUrl(online::deadBaseUrl());
    logIn();
    LeaderBoard* board = open();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(labelTexts(board).empty());
    // This line is logged when a reply is handled, and a dead address gives none; the
    // no-connection text belongs to unusable replies only.
    EXPECT_FALSE(driver->hasLog("The Scores Data"));
    // The page buttons still move and clear, and the screen can be left.
    board->loadNext(nullptr);
    // The offset moves by one page on the button press, without waiting for an answer.
    EXPECT_EQ(board->getOffset(), 8);
    driver->releaseKey(engine::KeyCode::KEY_BACK);
    driver->step();
    EXPECT_EQ(driver->runningScene(), base);
    EXPECT_TRUE(driver->hasLog("lets pop the scene"));
}

// The finger reaches the page and back buttons through the panel under them
// and the layer's own swallowing listener (the session is closed: only the
// offset moves).
TEST_F(LeaderBoardTest, TheButtonsAnswerTheFinger) {
    LeaderBoard* board = open();
    driver->step(2);
    // The buttons sit at fractions of a 1920 by 1080 screen: next at (1536, 108), previous at
    // (384, 108).
    const engine::Vec2 next{0.8f * 1920, 0.1f * 1080}, previous{0.2f * 1920, 0.1f * 1080};
    const struct {
        engine::Vec2 at;
        int offset;
    } taps[] = {{next, 8}, {next, 16}, {previous, 8}, {previous, 0}, {previous, 0}};
    // The last tap finds the offset already at 0: it still clicks but goes no lower. The sounds
    // are cleared each time so that one click is counted per tap.
    for (const auto& t : taps) {
        driver->audio()->clear();
        driver->tap(t.at);
        driver->step();
        EXPECT_EQ(played("click_button.aac"), 1) << t.at.x;
        EXPECT_EQ(board->getOffset(), t.offset) << t.at.x;
    }
    engine::Scene* screen = driver->runningScene();
    // The y axis points up, so 1040 is 40 units below the top edge.
    driver->tap({40, 1040});  // the back button hangs from the top-left corner
    driver->step(2);
    EXPECT_NE(driver->runningScene(), screen);
    EXPECT_TRUE(driver->hasLog("lets pop the scene"));
}

TEST_F(LeaderBoardTest, WithTheSessionClosedNothingIsFetched) {
    serve([](const Arrival& a) { return pageFor(a); });
    // The session is started but not logged in, so it is not open.
    startSession();
    LeaderBoard* board = open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(pagesAsked(), 0);
    board->loadNext(nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(board->getOffset(), 8);
    EXPECT_EQ(pagesAsked(), 0);
}

TEST_F(LeaderBoardTest, LeavingBeforeTheReplyThenComingBackShowsTheNewPageOnce) {
    std::atomic<int> slowPages{1};
    serve([&slowPages](const Arrival& a) {
        // fetch_sub returns the value before the subtraction: 1 for the first page, which waits
        // 300 ms, then 0 and below, which answer at once.
        if (slowPages.fetch_sub(1) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return pageFor(a);
    });
    logIn();
    engine::EventDispatcher* events = driver->director()->getEventDispatcher();
    // Taken before the screen exists, so the same count after it has left means that it removed
    // its listeners.
    const std::size_t listeners = events->getListenerCount();
    LeaderBoard* board = open();
    // Asked; the answer is on its way.
    board->leave(nullptr);
    driver->step(2);  // gone with its scene, before the reply
    ASSERT_TRUE(settle());
    // The request did go out; only its answer finds no screen.
    EXPECT_EQ(pagesAsked(), 1);
    EXPECT_EQ(events->getListenerCount(), listeners);
    EXPECT_FALSE(driver->hasLog("The Scores Data"));

    board = open();
    ASSERT_TRUE(waitFor([&] { return board->getRowLabels().size() == 24; }));
    ASSERT_TRUE(settle());
    // The log is not cleared between the two screens, so a listener left over from the first would
    // make this 2.
    EXPECT_EQ(driver->countLog("If it gets here then i am sure the eventhandler works - step 2"), 1);
    EXPECT_EQ(driver->countLog("Printing Scores Rank"), 1);
    EXPECT_EQ(pagesAsked(), 2);
}

TEST_F(LeaderBoardTest, TheReferenceServiceRanksThePlayerWithTheStoredBest) {
    startReferenceService();
    KovaniProfileManager::getInstance();  // signed in first, as the title's time-out does
    ASSERT_TRUE(settle());
    // Made before the login, so that it cannot miss the upload event.
    online::EventCounter uploaded("SCORES_UPLOADED_EVENT");
    logIn();  // the login uploads the stored best, 4321
    // The page must be asked for after the upload, or the service would not yet have the score to
    // rank.
    ASSERT_TRUE(waitFor([&] { return uploaded.count == 1; }));
    LeaderBoard* board = open();
    ASSERT_TRUE(waitFor([&] { return driver->hasLog("Printing Scores Rank"); }));
    EXPECT_TRUE(hasText(board, "Your Rank : 1                                            Your Score : 4321"));
    const auto rows = rowTexts(board);
    // Three labels are a single row, the player's own; the name at index 1 is left unchecked.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "1st");
    EXPECT_EQ(rows[2], "4321");
}

}  // namespace

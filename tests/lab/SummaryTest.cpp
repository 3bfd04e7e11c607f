// What the summary makes of rows: careers to each rank, affordability, the
// effect of power-ups and the spawn curve, on small hand-made plans.
#include "lab/GameRow.h"
#include "lab/Plan.h"
#include "lab/Summary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The fixed skill, uses and shop put all rows built here into one career summary; frames are
// derived at 60 per second, so 120 seconds become 7200.
lab::GameRow careerGame(int job, int game, int rankAfter, int seconds, int earned, int spent, int after) {
    lab::GameRow r;
    r.plan = "career";
    r.job = job;
    r.game = game;
    r.skill = "regular";
    r.uses = "shield+bomb+shakabula";
    r.shop = "bomb";
    r.frames = seconds * 60;
    r.rankAfter = rankAfter;
    r.coinsEarned = earned;
    r.coinsSpent = spent;
    r.coinsAfter = after;
    return r;
}

}  // namespace

TEST(LabSummary, CareersCountGamesAndMinutesToEachRankAndWhenItemsBecomeAffordable) {
    // Career 7: rank 1 after its 2nd game, rank 3 (skipping 2) after its 3rd.
    // Career 8: rank 1 after its 1st game, never rank 2.
    const std::vector<lab::GameRow> rows = {
        careerGame(7, 1, 0, 60, 100, 0, 100),   careerGame(7, 2, 1, 120, 200, 250, 50),
        careerGame(7, 3, 3, 180, 500, 0, 350),  careerGame(8, 1, 1, 30, 400, 0, 400),
        careerGame(8, 2, 1, 30, 400, 0, 800),
    };
    // The map iterates in name order, and the checks below expect bomb before heart in the same
    // way.
    const std::map<std::string, int> prices = {{"bomb", 250}, {"heart", 750}};
    // The final 3 is the highest rank reported: toRank gets three entries, and only career 7
    // counts as reaching the target.
    const lab::Summary s = lab::summarize(rows, {}, 1, prices, {"novice", "regular"}, 3);
    ASSERT_EQ(s.careers.size(), 1u);
    const lab::CareerSummary& c = s.careers[0];
    EXPECT_EQ(c.careers, 2);
    EXPECT_EQ(c.reachedTarget, 1);
    // Career 7 played three games and career 8 two.
    EXPECT_DOUBLE_EQ(c.meanGames, 2.5);
    ASSERT_EQ(c.toRank.size(), 3u);
    EXPECT_EQ(c.toRank[0].careers, 2);
    EXPECT_DOUBLE_EQ(c.toRank[0].games, (2 + 1) / 2.0);
    // Playing time adds up over a career's games: 60 + 120 s is 3 minutes for career 7, 30 s is
    // half a minute for career 8.
    EXPECT_DOUBLE_EQ(c.toRank[0].minutes, (3.0 + 0.5) / 2);
    EXPECT_EQ(c.toRank[1].careers, 1);  // rank 2 passed on the way to 3 counts as reached then
    // The mean covers only careers that got there, so career 8 does not pull it down.
    EXPECT_DOUBLE_EQ(c.toRank[1].games, 3);
    EXPECT_DOUBLE_EQ(c.toRank[2].minutes, 6);
    // The bomb: balance before shopping 300 in career 7's 2nd game, 400 in career 8's 1st.
    ASSERT_EQ(c.affordable.size(), 2u);
    EXPECT_EQ(c.affordable[0].item, "bomb");
    EXPECT_EQ(c.affordable[0].careers, 2);
    // The balance before shopping is coinsAfter plus coinsSpent, here 50 + 250 = 300; looking at
    // coinsAfter alone would miss career 7's second game.
    EXPECT_DOUBLE_EQ(c.affordable[0].games, 1.5);
    // The heart: career 7's balance never reaches 750, its earnings do after game 3; career 8's balance after game 2.
    EXPECT_EQ(c.affordable[1].item, "heart");
    EXPECT_EQ(c.affordable[1].careers, 1);
    EXPECT_DOUBLE_EQ(c.affordable[1].games, 2);
    EXPECT_EQ(c.affordable[1].careersSaving, 2);
    // Saving ignores spending and sums earnings: career 7 has 100 + 200 = 300 after two games and
    // 800 after three, career 8 has 800 after two.
    EXPECT_DOUBLE_EQ(c.affordable[1].gamesSaving, (3 + 2) / 2.0);
}

TEST(LabSummary, TheSpawnCurveComesFromTheLongestGameAndTheJsonIsStable) {
    lab::GameRow g;
    g.plan = "games";
    g.skill = "novice";
    g.score = 10;
    g.frames = 600;
    // Each curve holds a job, its length in frames, then frame:value pairs. The longest, 1800
    // frames, is neither first nor last, and the empty entry must not disturb the choice.
    const std::vector<std::string> curves = {"3 1200 1:3 601:4", "", "5 1800 1:3 601:4 1801:5", "6 900 1:3"};
    const lab::Summary s = lab::summarize({g}, curves, 9, {{"bomb", 250}}, {"novice"}, 3);
    EXPECT_EQ(s.curveJob, 5);
    EXPECT_DOUBLE_EQ(s.curveSeconds, 30);
    ASSERT_EQ(s.curve.size(), 3u);
    EXPECT_DOUBLE_EQ(s.curve[1].first, 601 / 60.0);
    EXPECT_EQ(s.curve[2].second, 5);
    const std::string json = lab::toJson(s);
    EXPECT_EQ(json, lab::toJson(lab::summarize({g}, curves, 9, {{"bomb", 250}}, {"novice"}, 3)));
    EXPECT_NE(json.find("\"from_job\": 5"), std::string::npos) << json;
    EXPECT_NE(json.find("\"mean\": 10.0"), std::string::npos) << json;
}

TEST(LabRows, ARowReadsBackAsWrittenAndBrokenLinesAreRefused) {
    lab::GameRow r;
    r.plan = "effect";
    r.job = 12;
    r.game = 1;
    // The largest 32-bit unsigned value, which a signed 32-bit parse could not hold.
    r.seed = 4294967295u;
    r.skill = "expert";
    r.uses = "none";
    r.shop = "bomb+heart";
    r.rank = 11;
    r.score = 1234;
    r.frames = 3601;  // 60.01 s
    r.kills = 1200;
    r.shots = 1300;
    r.heartsUsed = 4;
    r.shieldsUsed = 2;
    r.bombsUsed = 3;
    r.shakabulasUsed = 1;
    r.coinsEarned = 400;
    r.coinsSpent = 250;
    r.coinsAfter = 150;
    r.rankAfter = 11;
    r.ended = 0;
    const std::string line = lab::toCsv(r);
    // Seconds are cut to two places, not rounded: 3601 / 60 is 60.0166..., which would round to
    // 60.02.
    EXPECT_NE(line.find(",60.01,"), std::string::npos) << line;
    lab::GameRow back;
    ASSERT_TRUE(lab::fromCsv(line, back));
    // Writing the row again compares all written columns at once.
    EXPECT_EQ(lab::toCsv(back), line);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.frames, 3601);
    // In turn: no columns, one too many, one too few, and a full-width row whose job is not a
    // number.
    const std::vector<std::string> broken = {"", line + ",7", line.substr(0, line.rfind(',')),
                                             "games,x,1,2,novice,none,none,0,1,1.00,1,1,0,0,0,0,0,0,0,0,1,60"};
    for (const std::string& bad : broken)
        EXPECT_FALSE(lab::fromCsv(bad, back)) << bad;
}

TEST(LabPlan, ASkillsGamesKeepTheirSeedsWhenOtherSkillsOrPlansAreAdded) {
    lab::LabOptions alone;
    alone.skills = {"casual"};
    alone.games = 4;
    alone.ranks = {0};
    alone.effectGames = 0;
    alone.careers = 0;
    lab::LabOptions more = alone;
    more.skills = {"novice", "casual", "expert"};
    more.effectGames = 3;
    more.careers = 2;
    std::vector<unsigned> a, b;
    // No filter is needed here, as effect games and careers are both set to 0.
    for (const lab::Job& j : lab::buildPlan(alone)) a.push_back(j.seed);
    for (const lab::Job& j : lab::buildPlan(more))
        if (j.player.skill == "casual" && j.plan == "games") b.push_back(j.seed);
    // Casual moved from first to second in the skill list, so seeds that depended on list position
    // would differ; the comparison also covers count and order.
    EXPECT_EQ(a, b);
    // Effect games share a seed across their five variants; other seeds differ.
    const std::vector<lab::Job> jobs = lab::buildPlan(more);
    std::map<unsigned, int> uses;
    for (const lab::Job& j : jobs) uses[j.seed] += 1;
    // Counting must finish before this check. An effect seed that also served another game would
    // show 6 and fail.
    for (const lab::Job& j : jobs) EXPECT_EQ(uses[j.seed], j.plan == "effect" ? 5 : 1) << j.id;
}

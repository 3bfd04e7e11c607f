// Log levels: every sink gets every line with its level, engine::log stays
// the info level, and the engine's failures arrive as warnings or errors.
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/scene/TextureCache.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(LogTest, SinksReceiveEachLineWithItsLevel) {
    // Made before the first line is written, as it can hold only what is logged during its life.
    LogCapture capture(false);
    log("plain %d", 1);
    logDebug("debug %s", "two");
    logWarning("warning %.1f", 3.0);
    logError("error %c", '4');
    // Without a level, logText counts as info; the next call gives one explicitly.
    logText("text");
    logText(LogLevel::Warning, "warned text");
    const std::vector<std::pair<LogLevel, std::string>> expected = {
        {LogLevel::Info, "plain 1"},      {LogLevel::Debug, "debug two"}, {LogLevel::Warning, "warning 3.0"},
        {LogLevel::Error, "error 4"},     {LogLevel::Info, "text"},       {LogLevel::Warning, "warned text"},
    };
    // The sizes must match before the loop indexes both lists, so this one ends the test on
    // failure.
    ASSERT_EQ(capture.entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(capture.entries()[i].level, expected[i].first) << expected[i].second;
        EXPECT_EQ(capture.entries()[i].line, expected[i].second);
    }
    EXPECT_EQ(capture.lines().size(), expected.size()) << "lines() holds every level";
}

TEST(LogTest, AssertionsKeepTheirTextsAtTheErrorLevel) {
    LogCapture capture(false);
    // The condition is false, yet the program goes on: a failed assertion is reported and does not
    // abort here.
    ZK_ASSERT(1 + 1 == 3, "arithmetic");
    // assertions() holds the bare text, while the logged line has "Assert failed: " before it.
    ASSERT_EQ(capture.assertions(), std::vector<std::string>{"arithmetic"});
    EXPECT_EQ(capture.levelOf("Assert failed: arithmetic"), LogLevel::Error);
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_EQ(capture.entries()[1].level, LogLevel::Error);
}

TEST(LogTest, TheStderrThresholdLeavesOtherSinksEverything) {
    LogCapture capture(false);
    setStderrLogging(true);
    setStderrLevel(LogLevel::Error);
    // Standard error is captured only around the four calls, so the text compared below is theirs
    // alone.
    testing::internal::CaptureStderr();
    logDebug("hidden debug");
    log("hidden info");
    logWarning("hidden warning");
    logError("shown error");
    std::string err = testing::internal::GetCapturedStderr();
    // The threshold and the switch belong to the whole process, so they are put back before the
    // checks and later tests do not inherit them.
    setStderrLevel(LogLevel::Debug);
    setStderrLogging(false);
    EXPECT_EQ(err, "shown error\n");
    // The three lines kept from standard error still reached the capture: the threshold belongs to
    // that one output.
    EXPECT_EQ(capture.lines().size(), 4u);
}

TEST(LogTest, AMissingImageIsAWarning) {
    TestDriver driver;
    // Made after the driver, so what the driver logs while starting is not in it.
    LogCapture capture(false);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->addImage("no-such-image.png"), nullptr);
    ASSERT_TRUE(capture.contains("TextureCache: image \"no-such-image.png\" not found"));
    EXPECT_EQ(capture.levelOf("TextureCache: image \"no-such-image.png\" not found"), LogLevel::Warning);
}

TEST(LogTest, SinksChangedWhileALineRunsApplyFromTheNextLine) {
    LogCapture capture(false);
    std::vector<std::string> seenByLater, seenByAdded;
    // Declared ahead of the sinks because the first one uses both numbers by reference, before
    // either has been given.
    int later = 0, added = 0;
    // The first sink removes the later one and adds another on the line "swap".
    const int changer = addLogSink([&](LogLevel, const std::string& line) {
        if (line != "swap") return;
        // Runs during "swap", before the later sink's turn. That sink still gets "swap" and misses
        // "after"; the added one gets only "after".
        removeLogSink(later);
        added = addLogSink([&](LogLevel, const std::string& l) { seenByAdded.push_back(l); });
    });
    later = addLogSink([&](LogLevel, const std::string& line) { seenByLater.push_back(line); });
    log("before");
    log("swap");
    log("after");
    // The sinks write to vectors of this function and must go before those do. The later one has
    // already been removed by the changer.
    removeLogSink(changer);
    removeLogSink(added);
    EXPECT_EQ(seenByLater, (std::vector<std::string>{"before", "swap"}));
    EXPECT_EQ(seenByAdded, std::vector<std::string>{"after"});
    EXPECT_EQ(capture.lines().size(), 3u);
}

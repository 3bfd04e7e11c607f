// Log levels: every sink gets every line with its level, engine::log stays
// the info level, and the engine's failures arrive as warnings or errors.
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/scene/TextureCache.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>

using namespace engine;

TEST(LogTest, SinksReceiveEachLineWithItsLevel) {
    LogCapture capture(false);
    log("plain %d", 1);
    logDebug("debug %s", "two");
    logWarning("warning %.1f", 3.0);
    logError("error %c", '4');
    logText("text");
    logText(LogLevel::Warning, "warned text");
    // Listed in the order of the calls above. Both log and logText without a level count as Info.
    const std::vector<std::pair<LogLevel, std::string>> expected = {
        {LogLevel::Info, "plain 1"},      {LogLevel::Debug, "debug two"}, {LogLevel::Warning, "warning 3.0"},
        {LogLevel::Error, "error 4"},     {LogLevel::Info, "text"},       {LogLevel::Warning, "warned text"},
    };
    // Stops here on a wrong count, since the loop would otherwise read past the captured entries.
    ASSERT_EQ(capture.entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(capture.entries()[i].level, expected[i].first) << expected[i].second;
        EXPECT_EQ(capture.entries()[i].line, expected[i].second);
    }
    EXPECT_EQ(capture.lines().size(), expected.size()) << "lines() holds every level";
}

TEST(LogTest, AssertionsKeepTheirTextsAtTheErrorLevel) {
    LogCapture capture(false);
    // The condition is false on purpose, and execution goes on after it. One failure gives two
    // Error entries, while assertions() returns the bare message without its prefix.
    ZK_ASSERT(1 + 1 == 3, "arithmetic");
    ASSERT_EQ(capture.assertions(), std::vector<std::string>{"arithmetic"});
    EXPECT_EQ(capture.levelOf("Assert failed: arithmetic"), LogLevel::Error);
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_EQ(capture.entries()[1].level, LogLevel::Error);
}

TEST(LogTest, TheStderrThresholdLeavesOtherSinksEverything) {
    LogCapture capture(false);
    setStderrLogging(true);
    // The threshold applies to stderr alone: of the four lines below only the error is printed,
    // yet the capture receives all four.
    setStderrLevel(LogLevel::Error);
    testing::internal::CaptureStderr();
    logDebug("hidden debug");
    log("hidden info");
    logWarning("hidden warning");
    logError("shown error");
    std::string err = testing::internal::GetCapturedStderr();
    // These settings belong to the whole process, so they are put back for the tests that follow.
    setStderrLevel(LogLevel::Debug);
    setStderrLogging(false);
    EXPECT_EQ(err, "shown error\n");
    EXPECT_EQ(capture.lines().size(), 4u);
}

TEST(LogTest, AMissingImageIsAWarning) {
    TestDriver driver;
    LogCapture capture(false);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->addImage("no-such-image.png"), nullptr);
    // Must hold before the level is looked up, as levelOf needs a captured line to answer for.
    ASSERT_TRUE(capture.contains("TextureCache: image \"no-such-image.png\" not found"));
    EXPECT_EQ(capture.levelOf("TextureCache: image \"no-such-image.png\" not found"), LogLevel::Warning);
}

TEST(LogTest, SinksChangedWhileALineRunsApplyFromTheNextLine) {
    LogCapture capture(false);
    std::vector<std::string> seenByLater, seenByAdded;
    // The changer captures both ids by reference because neither sink exists when it is created;
    // they are filled in before or during the line "swap".
    int later = 0, added = 0;
    // The first sink removes the later one and adds another on the line "swap".
    const int changer = addLogSink([&](LogLevel, const std::string& line) {
        if (line != "swap") return;
        // The removed sink still receives "swap", the line being delivered, and misses "after".
        // The sink added below does the reverse.
        removeLogSink(later);
        added = addLogSink([&](LogLevel, const std::string& l) { seenByAdded.push_back(l); });
    });
    later = addLogSink([&](LogLevel, const std::string& line) { seenByLater.push_back(line); });
    log("before");
    log("swap");
    log("after");
    // The lambdas refer to locals of this test, so they must not stay registered after it. The
    // later sink is already gone.
    removeLogSink(changer);
    removeLogSink(added);
    EXPECT_EQ(seenByLater, (std::vector<std::string>{"before", "swap"}));
    EXPECT_EQ(seenByAdded, std::vector<std::string>{"after"});
    EXPECT_EQ(capture.lines().size(), 3u);
}

namespace {
// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments from the second on against the format.
std::string printfText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printfText(const char* format, ...) {
    // Longer text would be cut at 511 characters; the longest case here has 400.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
}  // namespace

TEST(LogTest, LinesReadAsPrintfWritesThem) {
    // The plain conversions are formatted by the log itself; the rest by printf.
    LogCapture capture(false);
    const char* none = nullptr;
    const std::string longText(400, 'x');
    std::vector<std::string> expected;
// Sends the same arguments through the log and through vsnprintf, so the expected text comes from
// the C library and isn't typed by hand.
#define ZK_CASE(...)                                  \
    do {                                              \
        log(__VA_ARGS__);                             \
        expected.push_back(printfText(__VA_ARGS__));  \
    } while (0)
    ZK_CASE("score : %d", 0);
    // INT_MIN has no positive counterpart in an int, so a formatter that simply negates the value
    // would get it wrong.
    ZK_CASE("%d %i %d", INT_MIN, INT_MAX, -7);
    // The first value is above INT_MAX and the second is the largest 64-bit unsigned value, so
    // reading either as signed would print a minus sign.
    ZK_CASE("%u|%lu|%ld|%ld|%zu", 4000000000u, 18446744073709551615ul, LONG_MIN, 12l, static_cast<std::size_t>(99));
    ZK_CASE("%s and %s%%", "text", "");
    // A null string on purpose: the log writes what printf writes (GCC warns of it).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-overflow"
#endif
    ZK_CASE("null: %s", none);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    ZK_CASE("%c%c", 'a', 'b');
    // Flags, widths, precisions and other bases; "%05d" of 42, for instance, has to give "00042".
    ZK_CASE("%05d|%-4d|%+d|%3s|%.2s|%x|%g|%03o|%.1f", 42, 7, 3, "ab", "abc", 255, 0.5, 8, 2.25);
    ZK_CASE("%s", longText.c_str());
#undef ZK_CASE
    EXPECT_EQ(capture.lines(), expected);
}

TEST(LogTest, ASinkMayLogWhileALineRuns) {
    LogCapture capture(false);
    const int echo = addLogSink([](LogLevel, const std::string& line) {
        // A search from the end limited to position 0 tests for a prefix. The nested line begins
        // with "inner", so the sink does not answer its own output and the recursion ends after
        // one level.
        if (line.rfind("outer", 0) == 0) log("inner %d of \"%s\"", 1, line.c_str());
    });
    log("outer %d", 5);
    log("after");
    removeLogSink(echo);
    // The nested line comes after the one that caused it and before the next, with the outer text
    // still intact inside it.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"outer 5", "inner 1 of \"outer 5\"", "after"}));
}

// The bots' loops print each game's end once: frame by frame, the running
// scene and whether its game over is up. A scene freed and a later game's
// scene built at the same address are two games.
#include "bots/GameEndWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Frame {
    const void* scene;
    bool over;
    bool ended;  // what the watch must say
};

struct Case {
    const char* what;
    std::vector<Frame> frames;
};

int a, b;  // two scenes' addresses

TEST(GameEndWatchTest, SaysEachGameEndOnce) {
    const Case cases[] = {
        {"a game ends and stays ended", {{&a, false, false}, {&a, true, true}, {&a, true, false}, {&a, true, false}}},
        {"replay: the next scene ends", {{&a, true, true}, {&b, false, false}, {&b, true, true}, {&b, true, false}}},
        {"a new game at the address of one that is gone",
         {{&a, true, true}, {nullptr, false, false}, {&b, false, false}, {&a, false, false}, {&a, true, true}}},
        {"the same address after a frame of play", {{&a, true, true}, {&a, false, false}, {&a, true, true}}},
        {"no scene, or none ended", {{nullptr, true, false}, {nullptr, false, false}, {&a, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bots::GameEndWatch watch;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(watch.ended(c.frames[i].scene, c.frames[i].over), c.frames[i].ended) << "frame " << i;
    }
}

}  // namespace

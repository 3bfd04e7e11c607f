// The pool of store connections: one caller per connection, a caller in line
// is not starved by one that gives back and asks again, and closing waits for
// what is lent and turns away those in line.
#include "server/service/ConnectionPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace zk::server {
namespace {

struct Item {
    int id = 0;
    std::atomic<int> users{0};
};

std::vector<std::unique_ptr<Item>> items(int n) {
    std::vector<std::unique_ptr<Item>> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::make_unique<Item>());
        out.back()->id = i;
    }
    return out;
}

TEST(ConnectionPool, EachConnectionServesOneCallerAtATime) {
    ConnectionPool<Item> pool;
    pool.open(items(3));
    std::atomic<int> overlaps{0}, served{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                Item* item = pool.acquire();
                ASSERT_NE(item, nullptr);
                if (item->users.fetch_add(1) != 0) ++overlaps;
                std::this_thread::yield();
                item->users.fetch_sub(1);
                pool.release(item);
                ++served;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(served.load(), 12 * 300);
    EXPECT_EQ(pool.close().size(), 3u);
}

TEST(ConnectionPool, ACallerInLineIsNotStarvedByOneThatGivesBackAndAsksAgain) {
    ConnectionPool<Item> pool;
    pool.open(items(1));
    std::atomic<bool> stop{false};
    Item* first = pool.acquire();
    std::thread greedy([&] {
        Item* item = first;
        while (!stop) {
            pool.release(item);
            item = pool.acquire();
        }
        pool.release(item);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto asked = std::chrono::steady_clock::now();
    Item* mine = pool.acquire();
    const auto waited = std::chrono::steady_clock::now() - asked;
    stop = true;
    ASSERT_NE(mine, nullptr);
    pool.release(mine);
    greedy.join();
    // Generous: without the hand-off the wait has no bound at all.
    EXPECT_LT(waited, std::chrono::seconds(5));
    pool.close();
}

TEST(ConnectionPool, ClosingWaitsForWhatIsLentAndTurnsAwayThoseInLine) {
    ConnectionPool<Item> pool;
    pool.open(items(1));
    Item* lent = pool.acquire();
    std::atomic<int> turnedAway{0};
    std::thread inLine([&] {
        if (pool.acquire() == nullptr) ++turnedAway;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        auto all = pool.close();
        closed = true;
        EXPECT_EQ(all.size(), 1u);
    });
    inLine.join();
    EXPECT_EQ(turnedAway.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(closed) << "closed while a connection was still lent";
    pool.release(lent);
    closer.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(pool.acquire(), nullptr);
}

}  // namespace
}  // namespace zk::server

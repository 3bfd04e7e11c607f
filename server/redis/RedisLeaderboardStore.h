#pragma once
// A leaderboard index in Redis beside a store that stays the truth (PostgreSQL
// in a fleet): best scores in one sorted set per game, so a page and a rank
// cost O(log n) however many players are stored.
//
//   auto truth = openServiceStore("postgresql://zk@127.0.0.1:5432/zk", &why);
//   auto store = RedisLeaderboardStore::open(std::move(truth), "redis://127.0.0.1:6379", {}, &why);
//
// Every write goes to the truth first and reaches the index only after it has
// committed, so a score acknowledged to a player never depends on Redis. The
// index can be lost at any time (Redis restarted without persistence, keys
// dropped): while its "ready" mark is missing, pages and ranks are answered by
// the truth and one process of the fleet rebuilds the index from it.
//
// Keys, per game G (the braces keep a game's keys in one Redis Cluster slot):
//   zk:lb:{G}:z  sorted set, member "<seq, 19 digits>:<user id>", score -best
//                (ascending order = best first; equal bests by seq, the order
//                in which they were reached)
//   zk:lb:{G}:m  hash, user id -> that user's member in the sorted set
//   zk:lb:ready  set once a rebuild has walked the whole truth
#include "server/service/ServiceStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct redisContext;

namespace zk::server {

// Where a Redis server is, from "redis://[:PASSWORD@]HOST[:PORT][/DB]".
struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
    int db = 0;
    std::string password;
    // The address as it may be logged: never the password.
    std::string display() const;
};
// False with the reason in *error (which never holds the password).
bool parseRedisAddress(const std::string& url, RedisAddress* address, std::string* error);

class RedisLeaderboardStore final : public ServiceStore {
public:
    struct Options {
        // Connections kept open to Redis; callers beyond that wait for one.
        std::size_t connections = 8;
        std::chrono::milliseconds timeout{1000};
        // Scores read from the truth per step of a rebuild.
        std::size_t rebuildBatch = 5000;
        // A line when the index is rebuilt or falls back to the truth.
        std::function<void(const std::string& line)> log;
    };

    // Connects to Redis and, when the index is not marked ready, rebuilds it
    // from the truth before returning. nullptr with the reason in *error when
    // Redis cannot be reached at all.
    static std::unique_ptr<RedisLeaderboardStore> open(std::unique_ptr<ServiceStore> truth, const std::string& url,
                                                       Options options, std::string* error);
    ~RedisLeaderboardStore() override;

    // Drops the index and rebuilds it from the truth now (also what start-up
    // does when the index is missing). False when Redis failed on the way.
    bool rebuild(std::string* error);
    // True while the index is marked complete in Redis.
    bool indexReady();

    std::string location() const override;
    void close() override;
    bool check(std::string* error) override;
    bool createUser(const std::string& gameId, const std::string& pushId, const std::string& pushRegId,
                    const std::string& publisherId, User* user, std::string* error) override;
    bool findUser(const std::string& id, User* user, std::string* error) override;
    bool updatePushIds(const std::string& id, const std::string& pushId, const std::string& pushRegId,
                       std::string* error) override;
    bool updateProfile(const std::string& id, const ProfileUpdate& update, bool mergeOnSocialId, SocialLink* link,
                       std::string* newUserId, std::string* error) override;
    bool submitScore(const std::string& gameId, const std::string& userId, std::int64_t score, std::int64_t* best,
                     std::string* error) override;
    bool leaderboard(const std::string& gameId, std::int64_t offset, std::int64_t limit, std::vector<Row>* rows,
                     std::string* error) override;
    bool rankOf(const std::string& gameId, const std::string& userId, std::int64_t* rank,
                std::string* error) override;
    bool scoresOf(const std::string& userId, std::vector<ScoreEntry>* entries, std::string* error) override;
    bool scanScores(std::int64_t afterSeq, std::size_t limit, std::vector<ScoreEntry>* entries,
                    std::string* error) override;
    bool userNames(const std::vector<std::string>& ids, std::vector<std::string>* names,
                   std::string* error) override;
    bool openSession(const std::string& tokenHash, const std::string& userId, std::int64_t expiresAt,
                     std::size_t capacity, std::string* error) override;
    bool findSession(const std::string& tokenHash, std::string* userId, std::string* error) override;
    std::size_t sessionCount() override;
    bool bulkLoad(const std::string& gameId, const std::vector<BulkPlayer>& players, std::string* error) override;

    // Redis connections, borrowed one at a time (public for the source file's helpers).
    class Connection;

private:
    RedisLeaderboardStore(std::unique_ptr<ServiceStore> truth, RedisAddress address, Options options);

    std::unique_ptr<Connection> borrow(std::string* error);
    void giveBack(std::unique_ptr<Connection> connection);

    // Puts the truth's entries into the index (each only if newer than what
    // the index holds for that player). False when Redis failed.
    bool indexEntries(const std::vector<ScoreEntry>& entries, std::string* error);
    bool unindex(const std::vector<ScoreEntry>& entries, std::string* error);
    // After an index write failed: the entries from this seq on are walked
    // again once Redis answers.
    void remember(std::int64_t seq);
    void replayMissed();
    // Starts a rebuild on a thread of its own unless one is running.
    void rebuildSoon();
    void say(const std::string& line) const;
    // A failed Redis call keeps the index out of use for a moment, so that a
    // Redis that is down costs each request nothing but the truth's answer.
    bool resting() const;
    void rest();

    std::unique_ptr<ServiceStore> _truth;
    RedisAddress _address;
    Options _options;

    std::mutex _poolMutex;
    std::condition_variable _poolFree;
    std::vector<std::unique_ptr<Connection>> _idle;
    std::size_t _open = 0;
    bool _closed = false;

    std::mutex _missedMutex;
    std::int64_t _missedFrom = -1;  // lowest seq not known to be indexed; -1: none

    std::mutex _rebuildMutex;
    std::thread _rebuildThread;
    std::atomic<bool> _rebuilding{false};
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _dropWhenBack{false};
    std::atomic<std::int64_t> _restUntil{0};  // steady-clock milliseconds
    std::atomic<std::int64_t> _highestIndexed{0};
};

}  // namespace zk::server

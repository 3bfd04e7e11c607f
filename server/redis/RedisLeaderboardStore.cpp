/*
 * Keeps a sorted copy of the best scores in Redis in front of another store, the truth, which
 * holds all lasting data. Writes go to the truth first and then to the index; pages and ranks come
 * from Redis while its ready key exists, and from the truth otherwise. What the index misses is
 * noted as a lowest seq to walk again from, or as a flag asking for a whole rebuild, and
 * replayMissed makes up for it on later calls. Commands travel over a bounded pool of connections,
 * and each one borrowed must be given back.
 */
#include "server/redis/RedisLeaderboardStore.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>

namespace zk::server {

namespace {

// Present only while the index is complete. A rebuild deletes it first and sets it last, and
// readers test just that it exists, not its value.
constexpr const char* kReadyKey = "zk:lb:ready";
constexpr const char* kLockKey = "zk:lb:rebuilding";
// The brace keeps the sweep in rebuild to the keys made by setKey and hashKey; the ready key and
// the lock have none and so survive it.
constexpr const char* kIndexPattern = "zk:lb:{*";

// Puts a player's entry in, unless the index already holds a higher best for
// that player (several service processes may index the same player, in any
// order; a player's best only ever rises, a merge may bring an older seq).
// KEYS: sorted set, member hash. ARGV: user id, -best, member, seq.
constexpr const char* kUpsertScript =
    "local old = redis.call('HGET', KEYS[2], ARGV[1]) "
    "if old then "
    "  local held = redis.call('ZSCORE', KEYS[1], old) "
    "  if held and tonumber(held) < tonumber(ARGV[2]) then return 0 end "
    "  if old == ARGV[3] then return 0 end "
    "  redis.call('ZREM', KEYS[1], old) "
    "end "
    "redis.call('ZADD', KEYS[1], ARGV[2], ARGV[3]) "
    "redis.call('HSET', KEYS[2], ARGV[1], ARGV[3]) "
    "return 1";
// Takes a player out. KEYS: sorted set, member hash. ARGV: user id.
constexpr const char* kRemoveScript =
    "local old = redis.call('HGET', KEYS[2], ARGV[1]) "
    "if old then redis.call('ZREM', KEYS[1], old) redis.call('HDEL', KEYS[2], ARGV[1]) end "
    "return 1";
// The player's place, 1 = top; 0 without a score. KEYS as above; ARGV: user id.
constexpr const char* kRankScript =
    "local m = redis.call('HGET', KEYS[2], ARGV[1]) "
    "if not m then return 0 end "
    "local r = redis.call('ZRANK', KEYS[1], m) "
    "if not r then return 0 end "
    "return r + 1";
// Deletes the rebuild lock only while it is still ours.
constexpr const char* kUnlockScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

// Game "g1" gives "zk:lb:{g1}:z" and "zk:lb:{g1}:m". The part in braces is what Redis Cluster
// hashes, so both keys land in one slot, which a script using both of them needs.
std::string setKey(const std::string& gameId) { return "zk:lb:{" + gameId + "}:z"; }
// Maps a user id to that player's member in the sorted set. The member contains the seq, so it
// could not be found from the user id alone.
std::string hashKey(const std::string& gameId) { return "zk:lb:{" + gameId + "}:m"; }

// Redis orders members of equal score by their bytes, so the seq comes first and is padded to 19
// digits, the length of the largest int64: among equal scores the lower seq ranks higher. Seq 42
// of user "u7" gives "0000000000000000042:u7". Unpadded, "10" would sort before "9".
std::string memberOf(const ServiceStore::ScoreEntry& e) {
    char seq[32];
    std::snprintf(seq, sizeof seq, "%019" PRId64, e.seq);
    return std::string(seq) + ":" + e.userId;
}

// A steady clock, so a change of the system time cannot stretch or cut the rest period. The value
// means nothing outside this process.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Callers that do not care for the reason may pass nullptr, as rebuild does when it releases its
// lock.
void setError(std::string* error, const std::string& why) {
    if (error) *error = why;
}

struct ReplyFree {
    void operator()(redisReply* r) const {
        if (r) freeReplyObject(r);
    }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

}  // namespace

std::string RedisAddress::display() const {
    return "redis://" + std::string(password.empty() ? "" : "***@") + host + ":" + std::to_string(port) + "/" +
           std::to_string(db);
}

bool parseRedisAddress(const std::string& url, RedisAddress* address, std::string* error) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) {
        setError(error, "a Redis address starts with redis://");
        return false;
    }
    RedisAddress a;
    std::string rest = url.substr(scheme.size());
    // The last @ ends the password, so ":p@ss@cache" still gives "p@ss". Cutting this part off
    // before looking for a slash also lets the password contain one.
    std::size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string auth = rest.substr(0, at);
        rest = rest.substr(at + 1);
        // redis://:PASSWORD@ or redis://USER:PASSWORD@ (the user is not used by Redis 5's AUTH).
        std::size_t colon = auth.find(':');
        a.password = colon == std::string::npos ? auth : auth.substr(colon + 1);
    }
    std::size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    // A bare slash at the end, as in "cache/", names no database and keeps the default.
    if (slash != std::string::npos && slash + 1 < rest.size()) {
        char* end = nullptr;
        long db = std::strtol(rest.c_str() + slash + 1, &end, 10);
        if (*end || db < 0 || db > 1000) {
            setError(error, "the Redis database of " + a.display() + " must be a small number");
            return false;
        }
        a.db = static_cast<int>(db);
    }
    std::size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos) {
        char* end = nullptr;
        long port = std::strtol(hostPort.c_str() + colon + 1, &end, 10);
        if (colon + 1 == hostPort.size() || *end || port < 1 || port > 65535) {
            // Set ahead of the return only so that the message shows the host that was given.
            a.host = hostPort.substr(0, colon);
            setError(error, "the Redis port must be a number from 1 to 65535 (" + a.display() + ")");
            return false;
        }
        a.port = static_cast<int>(port);
        hostPort = hostPort.substr(0, colon);
    }
    if (!hostPort.empty()) a.host = hostPort;
    *address = a;
    return true;
}

// One connection to Redis. A connection that saw an error is not given back.
class RedisLeaderboardStore::Connection {
public:
    ~Connection() {
        if (_ctx) redisFree(_ctx);
    }

    // The timeout limits the connecting and, later, each read and write. After a failure the
    // context stays in the object until the destructor frees it, so the caller just drops the
    // connection.
    bool connect(const RedisAddress& address, std::chrono::milliseconds timeout, std::string* error) {
        // 1500 ms becomes 1 second and 500000 microseconds.
        timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        _ctx = redisConnectWithTimeout(address.host.c_str(), address.port, tv);
        if (!_ctx || _ctx->err) {
            setError(error, "Redis at " + address.display() + " cannot be reached: " +
                                (_ctx ? std::string(_ctx->errstr) : std::string("out of memory")));
            return false;
        }
        // Without this a Redis that accepts the connection but stops answering would hold the
        // calling thread without end.
        redisSetTimeout(_ctx, tv);
        if (!address.password.empty()) {
            Reply r = command({"AUTH", address.password}, error);
            // The reason Redis gives names no password; ours neither.
            if (!r) return false;
        }
        // A new connection starts on database 0, so only another one needs a SELECT.
        if (address.db != 0) {
            Reply r = command({"SELECT", std::to_string(address.db)}, error);
            if (!r) return false;
        }
        return true;
    }

    // Sends commands without waiting, then reads their replies in order.
    void append(const std::vector<std::string>& args) {
        // Only fills hiredis's output buffer; the first next call sends it. The lengths go along
        // so that an id with spaces or zero bytes arrives whole.
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(_ctx, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
            _broken = true;
    }
    // nullptr (and the connection broken) when the connection failed; an
    // error reply is returned as it is.
    Reply next(std::string* error) {
        void* raw = nullptr;
        // Reads one reply, so there must be one next for each append; a reply left unread would be
        // taken for the answer to a later command. Once broken, further calls fail at once without
        // touching the socket.
        if (_broken || redisGetReply(_ctx, &raw) != REDIS_OK || !raw) {
            _broken = true;
            setError(error, std::string("Redis stopped answering: ") + (_ctx->errstr[0] ? _ctx->errstr : "closed"));
            return nullptr;
        }
        return Reply(static_cast<redisReply*>(raw));
    }
    // One command; nullptr with the reason for a failed connection or an error reply.
    Reply command(const std::vector<std::string>& args, std::string* error) {
        // Takes the very next reply as its own, so nothing appended earlier may still be waiting
        // to be read.
        append(args);
        Reply r = next(error);
        if (r && r->type == REDIS_REPLY_ERROR) {
            setError(error, std::string("Redis refused ") + args[0] + ": " + std::string(r->str, r->len));
            return nullptr;
        }
        return r;
    }

    bool broken() const { return _broken || !_ctx || _ctx->err; }

private:
    redisContext* _ctx = nullptr;
    bool _broken = false;
};

namespace {

// Covers both ways a reply can fail. For a null reply next has already written the reason, so
// error is left as it is.
bool isError(const Reply& r, const char* what, std::string* error) {
    if (r && r->type == REDIS_REPLY_ERROR) {
        setError(error, std::string("Redis refused ") + what + ": " + std::string(r->str, r->len));
        return true;
    }
    return !r;
}

}  // namespace

RedisLeaderboardStore::RedisLeaderboardStore(std::unique_ptr<ServiceStore> truth, RedisAddress address,
                                             Options options)
    : _truth(std::move(truth)), _address(std::move(address)), _options(std::move(options)) {
    // With a limit of zero, borrow would wait forever for a slot that cannot come.
    if (_options.connections == 0) _options.connections = 1;
    if (_options.rebuildBatch == 0) _options.rebuildBatch = 1000;
}

// Takes ownership of the truth, which is destroyed with the store when opening fails. Redis must
// answer here, so a wrong address or password stops the start, whereas later failures only send
// reads to the truth.
std::unique_ptr<RedisLeaderboardStore> RedisLeaderboardStore::open(std::unique_ptr<ServiceStore> truth,
                                                                   const std::string& url, Options options,
                                                                   std::string* error) {
    RedisAddress address;
    if (!parseRedisAddress(url, &address, error)) return nullptr;
    std::unique_ptr<RedisLeaderboardStore> store(
        new RedisLeaderboardStore(std::move(truth), std::move(address), std::move(options)));
    auto c = store->borrow(error);
    if (!c) return nullptr;
    Reply ping = c->command({"PING"}, error);
    if (!ping) return nullptr;
    store->giveBack(std::move(c));
    // The first rebuild runs in the calling thread, so open can take as long as a walk over all
    // scores. It also succeeds when another process holds the lock; reads then use the truth until
    // the ready key appears.
    if (!store->indexReady()) {
        std::string why;
        if (!store->rebuild(&why)) {
            setError(error, why);
            return nullptr;
        }
    }
    return store;
}

RedisLeaderboardStore::~RedisLeaderboardStore() { close(); }

void RedisLeaderboardStore::say(const std::string& line) const {
    if (_options.log) _options.log(line);
}

// For half a second after a failed connection, callers skip Redis, so they do not each wait out
// the timeout while it is down.
bool RedisLeaderboardStore::resting() const { return nowMs() < _restUntil.load(); }
void RedisLeaderboardStore::rest() { _restUntil = nowMs() + 500; }

std::unique_ptr<RedisLeaderboardStore::Connection> RedisLeaderboardStore::borrow(std::string* error) {
    {
        std::unique_lock<std::mutex> lock(_poolMutex);
        // Waits while all allowed connections are out. A thread that holds one must therefore not
        // borrow a second: with a limit of one it would wait for itself.
        _poolFree.wait(lock, [&] { return _closed || !_idle.empty() || _open < _options.connections; });
        if (_closed) {
            setError(error, "the leaderboard index is closed");
            return nullptr;
        }
        if (!_idle.empty()) {
            auto c = std::move(_idle.back());
            _idle.pop_back();
            return c;
        }
        // The slot is counted before the lock is released, so threads connecting together cannot
        // pass the limit, while a slow connect does not block the rest of the pool.
        ++_open;
    }
    auto c = std::make_unique<Connection>();
    if (c->connect(_address, _options.timeout, error)) return c;
    {
        // The slot goes back when connecting fails, and one waiter is woken to try for it.
        std::lock_guard<std::mutex> lock(_poolMutex);
        --_open;
    }
    _poolFree.notify_one();
    rest();
    return nullptr;
}

void RedisLeaderboardStore::giveBack(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard<std::mutex> lock(_poolMutex);
        // Only a working connection returns to the pool. Otherwise its slot is freed for a new one
        // and it closes when the parameter goes out of scope; a broken one also starts the rest
        // period.
        if (connection && !connection->broken() && !_closed) {
            _idle.push_back(std::move(connection));
        } else {
            --_open;
            if (connection && connection->broken()) rest();
        }
    }
    _poolFree.notify_one();
}

// Also false when Redis cannot be asked. The callers then try a rebuild, which fails with the
// actual reason.
bool RedisLeaderboardStore::indexReady() {
    std::string why;
    auto c = borrow(&why);
    if (!c) return false;
    Reply r = c->command({"EXISTS", kReadyKey}, &why);
    giveBack(std::move(c));
    return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
}

// Sends one upsert per entry in a single batch instead of waiting for each. Repeating an entry
// changes nothing in the index, so the walks may overlap each other and fresh submissions.
bool RedisLeaderboardStore::indexEntries(const std::vector<ScoreEntry>& entries, std::string* error) {
    if (entries.empty()) return true;
    auto c = borrow(error);
    if (!c) return false;
    // The score is stored negated because a sorted set ascends: bests of 300 and 200 become -300
    // and -200, which puts 300 at rank 0.
    for (const auto& e : entries)
        c->append({"EVAL", kUpsertScript, "2", setKey(e.gameId), hashKey(e.gameId), e.userId,
                   std::to_string(-e.best), memberOf(e), std::to_string(e.seq)});
    bool ok = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Reply r = c->next(error);
        // An error reply does not end the loop, since the replies behind it must still be read
        // before the connection can be reused. Only a failed connection does.
        if (isError(r, "an index update", error)) ok = false;
        if (!r) break;
    }
    giveBack(std::move(c));
    if (ok) {
        std::int64_t top = 0;
        for (const auto& e : entries) top = std::max(top, e.seq);
        std::int64_t seen = _highestIndexed.load();
        // Raises the mark but never lowers it. When another thread got in first, the failed
        // exchange loads its value into seen: with top 45 and seen 40, a 50 stored meanwhile ends
        // the loop and stays.
        while (top > seen && !_highestIndexed.compare_exchange_weak(seen, top)) {
        }
    }
    return ok;
}

bool RedisLeaderboardStore::unindex(const std::vector<ScoreEntry>& entries, std::string* error) {
    if (entries.empty()) return true;
    auto c = borrow(error);
    if (!c) return false;
    // Removal needs only the user id, as the script looks the member up in the hash. A player who
    // is not in the index is no error.
    for (const auto& e : entries) c->append({"EVAL", kRemoveScript, "2", setKey(e.gameId), hashKey(e.gameId), e.userId});
    bool ok = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Reply r = c->next(error);
        if (isError(r, "an index removal", error)) ok = false;
        if (!r) break;
    }
    giveBack(std::move(c));
    return ok;
}

void RedisLeaderboardStore::remember(std::int64_t seq) {
    std::lock_guard<std::mutex> lock(_missedMutex);
    // One number is enough, because the walk takes in everything from the lowest missed seq
    // upwards: misses at 120, 95 and 130 leave 95. A negative value means nothing was missed.
    if (_missedFrom < 0 || seq < _missedFrom) _missedFrom = seq;
}

void RedisLeaderboardStore::replayMissed() {
    // Runs inside ordinary requests, before reads and after stored scores, so the index repairs
    // itself without a timer. With nothing missed it costs a few checks.
    if (resting()) return;
    if (_dropWhenBack) {
        // A removal was missed: only a whole rebuild takes the entry out again.
        std::string why;
        auto c = borrow(&why);
        if (!c) return;
        // Without the ready key, processes sharing this index answer from the truth until it is
        // rebuilt. The flag is cleared only after Redis has confirmed, so a failure here is tried
        // again on a later call.
        Reply r = c->command({"DEL", kReadyKey}, &why);
        giveBack(std::move(c));
        if (!r) return;
        _dropWhenBack = false;
        rebuildSoon();
        return;
    }
    std::int64_t from;
    {
        // Taking the mark and clearing it under one lock gives the walk to a single thread, and a
        // miss recorded during the walk is kept for the next one.
        std::lock_guard<std::mutex> lock(_missedMutex);
        from = _missedFrom;
        _missedFrom = -1;
    }
    if (from < 0) return;
    // scanScores starts above the seq it is given, so a miss at 95 asks for those after 94. The
    // walk relies on batches in rising seq order and on an empty one at the end.
    std::int64_t after = from - 1;
    for (;;) {
        std::vector<ScoreEntry> batch;
        std::string why;
        if (!_truth->scanScores(after, _options.rebuildBatch, &batch, &why) || !indexEntries(batch, &why)) {
            // Puts back the place reached, not the start, so finished batches are not repeated. If
            // a lower miss was recorded meanwhile, remember keeps that one.
            remember(after + 1);
            return;
        }
        if (batch.empty()) break;
        after = batch.back().seq;
    }
    say("leaderboard index: caught up with the scores it missed");
}

// Deletes the old index and fills it again from the truth, in the caller's thread for open and
// bulkLoad and in the background for rebuildSoon. True can also mean that another process is at
// work, so it does not promise a ready index.
bool RedisLeaderboardStore::rebuild(std::string* error) {
    auto c = borrow(error);
    if (!c) return false;
    // One process of a fleet rebuilds at a time; the others answer from the truth meanwhile.
    std::string token = std::to_string(std::random_device{}()) + "-" + std::to_string(nowMs());
    // NX sets the key only if it is absent, and a nil reply means someone else has it. The expiry
    // of 600000 ms, ten minutes, frees the lock if this process dies while holding it.
    Reply lock = c->command({"SET", kLockKey, token, "NX", "PX", "600000"}, error);
    if (!lock) return giveBack(std::move(c)), false;
    if (lock->type == REDIS_REPLY_NIL) {
        giveBack(std::move(c));
        say("leaderboard index: another process is rebuilding it");
        return true;
    }
    // Releases the lock so that the next attempt need not wait for it to expire. Without a
    // connection, the expiry has to do it.
    auto fail = [&](std::unique_ptr<Connection> conn) {
        if (conn) conn->command({"EVAL", kUnlockScript, "1", kLockKey, token}, nullptr);
        giveBack(std::move(conn));
        return false;
    };
    say("leaderboard index: rebuilding from " + _truth->location());
    // Must come before the sweep: otherwise readers would take a half-empty index for the whole
    // leaderboard.
    if (!c->command({"DEL", kReadyKey}, error)) return fail(std::move(c));
    // Drop every key of the old index.
    std::string cursor = "0";
    do {
        Reply scan = c->command({"SCAN", cursor, "MATCH", kIndexPattern, "COUNT", "1000"}, error);
        if (!scan || scan->type != REDIS_REPLY_ARRAY || scan->elements != 2) return fail(std::move(c));
        cursor.assign(scan->element[0]->str, scan->element[0]->len);
        redisReply* keys = scan->element[1];
        // SCAN may return no keys before it is done, so the loop ends on cursor "0" and not on an
        // empty list, and UNLINK, which needs at least one key, is skipped. A key reported twice
        // does no harm.
        if (keys->elements > 0) {
            std::vector<std::string> del{"UNLINK"};
            for (std::size_t i = 0; i < keys->elements; ++i) del.emplace_back(keys->element[i]->str, keys->element[i]->len);
            if (!c->command(del, error)) return fail(std::move(c));
        }
    } while (cursor != "0" && !_stopping);
    // Given back before the walk because indexEntries borrows its own connection; keeping this one
    // would hang a pool of one.
    giveBack(std::move(c));

    std::int64_t after = 0;
    std::size_t count = 0;
    while (!_stopping) {
        std::vector<ScoreEntry> batch;
        if (!_truth->scanScores(after, _options.rebuildBatch, &batch, error)) {
            std::string why;
            return fail(borrow(&why));
        }
        if (batch.empty()) break;
        if (!indexEntries(batch, error)) {
            std::string why;
            return fail(borrow(&why));
        }
        after = batch.back().seq;
        count += batch.size();
    }
    // A stopped rebuild leaves the ready key unset, so the partial index is not used and the next
    // open starts again.
    if (_stopping) {
        std::string why;
        return fail(borrow(&why));
    }
    c = borrow(error);
    if (!c) return false;
    // Set only after the last batch is in; from here on readers use the index again.
    if (!c->command({"SET", kReadyKey, std::to_string(after)}, error)) return fail(std::move(c));
    c->command({"EVAL", kUnlockScript, "1", kLockKey, token}, nullptr);
    giveBack(std::move(c));
    say("leaderboard index: rebuilt with " + std::to_string(count) + " best scores");
    return true;
}

void RedisLeaderboardStore::rebuildSoon() {
    // The exchange lets one caller through, and the others return at once, so many requests can
    // find the index missing and still start one rebuild.
    if (_stopping || _rebuilding.exchange(true)) return;
    std::lock_guard<std::mutex> lock(_rebuildMutex);
    // The earlier thread clears _rebuilding as its last step, so this join is short. It is needed
    // because assigning to a thread that is still joinable ends the program.
    if (_rebuildThread.joinable()) _rebuildThread.join();
    _rebuildThread = std::thread([this] {
        std::string why;
        if (!rebuild(&why)) say("leaderboard index: the rebuild failed: " + why);
        _rebuilding = false;
    });
}

std::string RedisLeaderboardStore::location() const {
    return _truth->location() + " with the leaderboard index at " + _address.display();
}

void RedisLeaderboardStore::close() {
    // The order matters. _stopping ends the rebuild loops early; the thread is joined while the
    // pool is still open, since it needs a connection to release its lock; then waiting borrowers
    // are woken and refused; the truth closes last because the rebuild reads from it.
    _stopping = true;
    {
        std::lock_guard<std::mutex> lock(_rebuildMutex);
        if (_rebuildThread.joinable()) _rebuildThread.join();
    }
    {
        std::lock_guard<std::mutex> lock(_poolMutex);
        _closed = true;
        _idle.clear();
    }
    _poolFree.notify_all();
    if (_truth) _truth->close();
}

// The truth decides health: without Redis, pages and ranks still answer from it.
bool RedisLeaderboardStore::check(std::string* error) { return _truth->check(error); }

// Users are not part of the index, so this and the other plain forwards go straight to the truth.
bool RedisLeaderboardStore::createUser(const std::string& gameId, const std::string& pushId,
                                       const std::string& pushRegId, const std::string& publisherId, User* user,
                                       std::string* error) {
    return _truth->createUser(gameId, pushId, pushRegId, publisherId, user, error);
}

bool RedisLeaderboardStore::findUser(const std::string& id, User* user, std::string* error) {
    return _truth->findUser(id, user, error);
}

bool RedisLeaderboardStore::updatePushIds(const std::string& id, const std::string& pushId,
                                          const std::string& pushRegId, std::string* error) {
    return _truth->updatePushIds(id, pushId, pushRegId, error);
}

bool RedisLeaderboardStore::updateProfile(const std::string& id, const ProfileUpdate& update, bool mergeOnSocialId,
                                          SocialLink* link, std::string* newUserId, std::string* error) {
    // A merge moves this profile's scores to another: know them before they go.
    std::vector<ScoreEntry> before;
    bool mayMerge = mergeOnSocialId && !update.socialId.empty();
    // If the old scores cannot be read, the update is refused before it changes anything, because
    // a merge would leave entries that nobody knows to remove.
    if (mayMerge && !_truth->scoresOf(id, &before, error)) return false;
    if (!_truth->updateProfile(id, update, mergeOnSocialId, link, newUserId, error)) return false;
    if (*link != SocialLink::Merged) return true;
    std::string why;
    // From here the truth has already changed, so index trouble is logged and repaired later but
    // does not fail the call.
    if (!unindex(before, &why)) {
        _dropWhenBack = true;
        say("leaderboard index: " + why + " (rebuilt when Redis answers again)");
        return true;
    }
    std::vector<ScoreEntry> after;
    // The surviving profile's bests are read again after the merge. If they were read but not
    // indexed, their seqs are remembered; if there is nothing to remember them by, the whole index
    // is rebuilt.
    if (!_truth->scoresOf(*newUserId, &after, &why) || !indexEntries(after, &why)) {
        for (const auto& e : after) remember(e.seq);
        if (after.empty()) _dropWhenBack = true;
        say("leaderboard index: " + why + " (caught up later)");
    }
    return true;
}

bool RedisLeaderboardStore::submitScore(const std::string& gameId, const std::string& userId, std::int64_t score,
                                        std::int64_t* best, std::string* error) {
    if (!_truth->submitScore(gameId, userId, score, best, error)) {
        // The truth may have committed it and lost only the answer (a database
        // that went away at that moment): its seq is above every one indexed
        // before, so the walk over the recent scores takes it in if it is there.
        remember(_highestIndexed.load() + 1);
        return false;
    }
    replayMissed();
    // A lower score changed nothing; an equal one may be the new best.
    if (*best > score) return true;
    // submitScore does not return the seq that the index needs, so the player's entries are read
    // back and cut down to this game.
    std::vector<ScoreEntry> entries;
    std::string why;
    if (!_truth->scoresOf(userId, &entries, &why)) {
        // The score is stored; the index catches up by a walk over the recent ones.
        remember(0);
        return true;
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const ScoreEntry& e) { return e.gameId != gameId; }),
                  entries.end());
    // The score is already stored, so the answer is true either way; an entry that misses the
    // index is remembered for replayMissed.
    if (!resting() && indexEntries(entries, &why)) return true;
    for (const auto& e : entries) remember(e.seq);
    return true;
}

bool RedisLeaderboardStore::leaderboard(const std::string& gameId, std::int64_t offset, std::int64_t limit,
                                        std::vector<Row>* rows, std::string* error) {
    rows->clear();
    // Also guards the range below: offset 0 with limit 0 would ask for 0 to -1, which to Redis
    // means the whole set.
    if (limit <= 0) return true;
    replayMissed();
    std::string why;
    std::unique_ptr<Connection> c = resting() ? nullptr : borrow(&why);
    if (c) {
        c->append({"EXISTS", kReadyKey});
        // ZRANGE includes both ends, so offset 20 with limit 10 asks for 20 to 29. It goes out
        // together with the ready test, which costs no extra round trip.
        c->append({"ZRANGE", setKey(gameId), std::to_string(offset), std::to_string(offset + limit - 1), "WITHSCORES"});
        Reply ready = c->next(&why);
        Reply page = c->next(&why);
        giveBack(std::move(c));
        bool isReady = ready && ready->type == REDIS_REPLY_INTEGER && ready->integer == 1;
        if (isReady && page && page->type == REDIS_REPLY_ARRAY) {
            std::vector<std::string> ids;
            std::vector<std::int64_t> scores;
            // WITHSCORES alternates member and score. "0000000000000000042:u7" followed by "-300"
            // becomes id "u7" with score 300; cutting at the first colon keeps any colons inside
            // the user id.
            for (std::size_t i = 0; i + 1 < page->elements; i += 2) {
                std::string member(page->element[i]->str, page->element[i]->len);
                std::size_t colon = member.find(':');
                ids.push_back(colon == std::string::npos ? member : member.substr(colon + 1));
                scores.push_back(-std::strtoll(page->element[i + 1]->str, nullptr, 10));
            }
            std::vector<std::string> names;
            // Names are not kept in Redis, so a changed name needs no index update. The loop below
            // pairs names[i] with ids[i], so the truth must return one name per id in the same
            // order.
            if (!_truth->userNames(ids, &names, error)) return false;
            for (std::size_t i = 0; i < ids.size(); ++i) rows->push_back(Row{names[i], scores[i], ids[i]});
            return true;
        }
        // Only a clear answer that the key is missing starts a rebuild; a failed connection does
        // not. Both fall through to the truth, with rows still empty.
        if (ready && !isReady && ready->type == REDIS_REPLY_INTEGER) rebuildSoon();
    }
    return _truth->leaderboard(gameId, offset, limit, rows, error);
}

bool RedisLeaderboardStore::rankOf(const std::string& gameId, const std::string& userId, std::int64_t* rank,
                                   std::string* error) {
    replayMissed();
    std::string why;
    std::unique_ptr<Connection> c = resting() ? nullptr : borrow(&why);
    if (c) {
        c->append({"EXISTS", kReadyKey});
        c->append({"EVAL", kRankScript, "2", setKey(gameId), hashKey(gameId), userId});
        Reply ready = c->next(&why);
        Reply place = c->next(&why);
        giveBack(std::move(c));
        bool isReady = ready && ready->type == REDIS_REPLY_INTEGER && ready->integer == 1;
        // The place counts only together with the ready key: while the index is being filled, the
        // script would answer 0 for players who do have a score.
        if (isReady && place && place->type == REDIS_REPLY_INTEGER) {
            *rank = place->integer;
            return true;
        }
        if (ready && !isReady && ready->type == REDIS_REPLY_INTEGER) rebuildSoon();
    }
    return _truth->rankOf(gameId, userId, rank, error);
}

bool RedisLeaderboardStore::scoresOf(const std::string& userId, std::vector<ScoreEntry>* entries,
                                     std::string* error) {
    return _truth->scoresOf(userId, entries, error);
}

bool RedisLeaderboardStore::scanScores(std::int64_t afterSeq, std::size_t limit, std::vector<ScoreEntry>* entries,
                                       std::string* error) {
    return _truth->scanScores(afterSeq, limit, entries, error);
}

bool RedisLeaderboardStore::userNames(const std::vector<std::string>& ids, std::vector<std::string>* names,
                                      std::string* error) {
    return _truth->userNames(ids, names, error);
}

bool RedisLeaderboardStore::openSession(const std::string& tokenHash, const std::string& userId,
                                        std::int64_t expiresAt, std::size_t capacity, std::string* error) {
    return _truth->openSession(tokenHash, userId, expiresAt, capacity, error);
}

bool RedisLeaderboardStore::findSession(const std::string& tokenHash, std::string* userId, std::string* error) {
    return _truth->findSession(tokenHash, userId, error);
}

std::size_t RedisLeaderboardStore::sessionCount() { return _truth->sessionCount(); }

bool RedisLeaderboardStore::bulkLoad(const std::string& gameId, const std::vector<BulkPlayer>& players,
                                     std::string* error) {
    if (!_truth->bulkLoad(gameId, players, error)) return false;
    // The load is already in the truth, so a full rebuild takes the new players in as well.
    if (!indexReady()) return rebuild(error);
    // The new scores are the newest: walk them from the highest seq indexed so far.
    std::int64_t after = _highestIndexed.load();
    for (;;) {
        std::vector<ScoreEntry> batch;
        if (!_truth->scanScores(after, _options.rebuildBatch, &batch, error)) return false;
        if (batch.empty()) return true;
        // A failure here is reported even though the truth already holds the loaded players.
        // Batches indexed before it stay in the index.
        if (!indexEntries(batch, error)) return false;
        after = batch.back().seq;
    }
}

}  // namespace zk::server

#pragma once
// The service's data in one SQLite file (WAL journal, full sync): the
// embedded default for play and tests. Writes go through one connection, one
// at a time; reads take one of a few read connections, so a slow read never
// holds up the others. Players per score are counted in a tree of sums kept
// beside the scores, so a rank or the start of a page is found in a few
// dozen lookups rather than by walking the order. Every value reaches SQL as
// a bound parameter.
#include "server/service/ConnectionPool.h"
#include "server/service/ServiceStore.h"

#include <mutex>

namespace zk::server {

class SqliteServiceStore final : public ServiceStore {
public:
    explicit SqliteServiceStore(std::size_t readers = 16);
    ~SqliteServiceStore() override;

    // Opens or creates the database, bringing an older schema up to date. A
    // file that is not a healthy database of this service, or one that cannot
    // be written, is left untouched and refused with a reason.
    bool open(const std::string& path, std::string* error);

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

    // The schema version this build writes (PRAGMA user_version).
    static int schemaVersion();
    // For a program that serves many readers at once, called before any other
    // use of SQLite in the process: turns off SQLite's process-wide tally of
    // memory in use, whose lock every allocation takes, so that reads on many
    // threads run side by side. False when SQLite was already in use.
    static bool configureProcess();

    struct Connection;

private:
    class ReadLease;

    ConnectionPool<Connection> _readers;
    const std::size_t _readerCount;
    mutable std::mutex _pathMutex;
    std::string _path;

    std::mutex _writeMutex;
    std::unique_ptr<Connection> _writer;
};

}  // namespace zk::server

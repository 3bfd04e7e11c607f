#pragma once
// The service's data in a PostgreSQL database: the source of truth for a
// fleet of service processes. A small pool of connections, every value a
// bound parameter of a prepared statement, the schema created and versioned
// by the service itself. The password of the URL never appears in a message.
#include "server/service/ConnectionPool.h"
#include "server/service/ServiceStore.h"

#include <mutex>

namespace zk::server {

class PostgresServiceStore final : public ServiceStore {
public:
    explicit PostgresServiceStore(std::size_t connections = 8);
    ~PostgresServiceStore() override;

    // Connects to the database a postgresql:// URL names and creates or
    // brings up to date the service's tables. A database that holds other
    // tables, or a newer schema, is refused and left as it is.
    bool open(const std::string& url, std::string* error);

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

    // The schema version this build writes.
    static int schemaVersion();
    // The URL without its password, fit for a log line.
    static std::string redactedUrl(const std::string& url);

    struct Connection;

private:
    class Lease;
    Connection* acquire();
    void release(Connection* c);
    // The message with every form of the password replaced.
    std::string redact(std::string message) const;
    bool fail(std::string* error, const std::string& message) const;

    const std::size_t _size;
    ConnectionPool<Connection> _pool;
    mutable std::mutex _mutex;
    std::string _location;
    std::vector<std::string> _secrets;
};

}  // namespace zk::server

#pragma once
// The service's data in one SQLite file (WAL journal, full sync): the
// embedded default for play and tests. Every value reaches SQL as a bound
// parameter.
#include "server/service/ServiceStore.h"

#include <mutex>

struct sqlite3;

namespace zk::server {

class SqliteServiceStore final : public ServiceStore {
public:
    SqliteServiceStore() = default;
    ~SqliteServiceStore() override;

    // Opens or creates the database. A file that is not a healthy database
    // of this service is left untouched and refused with a reason.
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

private:
    bool exec(const char* sql, std::string* error);
    std::string lastError() const;

    mutable std::mutex _mutex;
    sqlite3* _db = nullptr;
    std::string _path;
};

}  // namespace zk::server

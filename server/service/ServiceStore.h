#pragma once
// The reference service's data: profiles, best scores and login sessions in one SQLite file
// (WAL journal, full sync). Every value reaches SQL as a bound parameter.
// Safe to call from several threads: one connection behind a mutex.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace zk::server {

class ServiceStore {
public:
    ServiceStore() = default;
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    // Opens or creates the database. A file that is not a healthy database
    // of this service is left untouched and refused with a reason.
    bool open(const std::string& path, std::string* error);
    void close();

    struct User {
        std::string id;
        std::string userName;
    };
    // A new anonymous profile with a fresh random id and a display name.
    bool createUser(const std::string& gameId, const std::string& pushId, const std::string& pushRegId,
                    const std::string& publisherId, User* user, std::string* error);
    // False when there is no such profile.
    bool findUser(const std::string& id, User* user, std::string* error);
    // Stores the push ids given (empty ones leave the stored value).
    bool updatePushIds(const std::string& id, const std::string& pushId, const std::string& pushRegId,
                       std::string* error);

    // Profile columns a profile update may set, by the form key that carries them.
    static const std::vector<std::pair<std::string, std::string>>& profileFields();

    struct ProfileUpdate {
        // (form key, value) for the keys of profileFields() that were sent.
        std::vector<std::pair<std::string, std::string>> fields;
        // The social-network id; empty leaves the link as it is.
        std::string socialId;
    };
    enum class SocialLink {
        None,         // no social id sent, or it is this profile's already
        Linked,       // the social id now belongs to this profile
        TakenByOther, // another profile has it; left there
        Merged,       // another profile has it and took this update: see *newUserId
    };
    // Applies the update to the profile. When the social id already belongs to
    // another profile, mergeOnSocialId sends the update and this profile's best
    // scores to that profile and names it in *newUserId; otherwise the social
    // id stays where it is and the rest of the update applies here.
    bool updateProfile(const std::string& id, const ProfileUpdate& update, bool mergeOnSocialId,
                       SocialLink* link, std::string* newUserId, std::string* error);

    // Keeps the higher of the stored and the given score; *best is the result.
    bool submitScore(const std::string& gameId, const std::string& userId, std::int64_t score, std::int64_t* best,
                     std::string* error);

    struct Row {
        std::string name;
        std::int64_t score = 0;
    };
    // Best scores of the game, highest first; equal scores in the order they
    // were reached.
    bool leaderboard(const std::string& gameId, std::int64_t offset, std::int64_t limit, std::vector<Row>* rows,
                     std::string* error);
    // The player's place in that order (1 = top); 0 without a score.
    bool rankOf(const std::string& gameId, const std::string& userId, std::int64_t* rank, std::string* error);

    // Login sessions, by a hash of their token (the token itself is never
    // stored). Opening one drops the expired ones and, when capacity are
    // live, those that end soonest.
    bool openSession(const std::string& tokenHash, const std::string& userId, std::int64_t expiresAt,
                     std::size_t capacity, std::string* error);
    // The player of a live session ("" when there is none).
    bool findSession(const std::string& tokenHash, std::string* userId, std::string* error);
    std::size_t sessionCount();

private:
    bool exec(const char* sql, std::string* error);
    std::string lastError() const;

    mutable std::mutex _mutex;
    sqlite3* _db = nullptr;
};

}  // namespace zk::server

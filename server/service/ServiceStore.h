#pragma once
// The reference service's data: profiles, best scores and login sessions.
// An interface with one implementation per engine (SQLite for play and tests,
// PostgreSQL for a fleet); openServiceStore picks one by its location.
// Every implementation is safe to call from several threads at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zk::server {

class ServiceStore {
public:
    virtual ~ServiceStore() = default;
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    // Where the data lives, fit for a log line (a file name, or a database URL
    // without its password).
    virtual std::string location() const = 0;
    // Ends every connection; later calls fail with a reason.
    virtual void close() = 0;
    // True while the store answers a trivial query (a health check).
    virtual bool check(std::string* error) = 0;

    struct User {
        std::string id;
        std::string userName;
    };
    // A new anonymous profile with a fresh random id and a display name.
    virtual bool createUser(const std::string& gameId, const std::string& pushId, const std::string& pushRegId,
                            const std::string& publisherId, User* user, std::string* error) = 0;
    // False when there is no such profile (with *error empty) or on failure.
    virtual bool findUser(const std::string& id, User* user, std::string* error) = 0;
    // Stores the push ids given (empty ones leave the stored value).
    virtual bool updatePushIds(const std::string& id, const std::string& pushId, const std::string& pushRegId,
                               std::string* error) = 0;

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
    virtual bool updateProfile(const std::string& id, const ProfileUpdate& update, bool mergeOnSocialId,
                               SocialLink* link, std::string* newUserId, std::string* error) = 0;

    // Keeps the higher of the stored and the given score; *best is the result,
    // stored durably before this returns.
    virtual bool submitScore(const std::string& gameId, const std::string& userId, std::int64_t score,
                             std::int64_t* best, std::string* error) = 0;

    struct Row {
        std::string name;
        std::int64_t score = 0;
        std::string userId;
    };
    // Best scores of the game, highest first; equal scores in the order they
    // were reached.
    virtual bool leaderboard(const std::string& gameId, std::int64_t offset, std::int64_t limit,
                             std::vector<Row>* rows, std::string* error) = 0;
    // The player's place in that order (1 = top); 0 without a score.
    virtual bool rankOf(const std::string& gameId, const std::string& userId, std::int64_t* rank,
                        std::string* error) = 0;

    // A stored best score with its place in the order of reaching: seq rises
    // with every new best across all games, so (best desc, seq asc) is the
    // leaderboard's order. For indexes kept beside the store.
    struct ScoreEntry {
        std::string gameId;
        std::string userId;
        std::int64_t best = 0;
        std::int64_t seq = 0;
    };
    // The player's best score in every game.
    virtual bool scoresOf(const std::string& userId, std::vector<ScoreEntry>* entries, std::string* error) = 0;
    // Up to limit best scores of all games with seq > afterSeq, by seq: a
    // whole walk is repeated calls with the last seq seen.
    virtual bool scanScores(std::int64_t afterSeq, std::size_t limit, std::vector<ScoreEntry>* entries,
                            std::string* error) = 0;
    // Display names by profile id, in the order asked ("" for an unknown id).
    virtual bool userNames(const std::vector<std::string>& ids, std::vector<std::string>* names,
                           std::string* error) = 0;

    // Login sessions, by a hash of their token (the token itself is never
    // stored). Opening one drops the expired ones and, when capacity are
    // live, those that end soonest.
    virtual bool openSession(const std::string& tokenHash, const std::string& userId, std::int64_t expiresAt,
                             std::size_t capacity, std::string* error) = 0;
    // The player of a live session ("" when there is none).
    virtual bool findSession(const std::string& tokenHash, std::string* userId, std::string* error) = 0;
    virtual std::size_t sessionCount() = 0;

    // Many new players with a best score each in one game, in large
    // transactions: for filling a store before a load test or a benchmark.
    // The ids must be new; equal scores are ordered as the players are listed.
    struct BulkPlayer {
        std::string id;
        std::string userName;
        std::int64_t score = 0;
    };
    virtual bool bulkLoad(const std::string& gameId, const std::vector<BulkPlayer>& players, std::string* error) = 0;

protected:
    ServiceStore() = default;
};

// True for a location that names a PostgreSQL database (postgresql:// or postgres://).
bool isPostgresLocation(const std::string& location);

// Opens the store a location names: a postgresql:// URL, else an SQLite file
// (created when missing). nullptr with the reason in *error, which never holds
// a password.
std::unique_ptr<ServiceStore> openServiceStore(const std::string& location, std::string* error);

// The PostgreSQL store is a library of its own (libpq and the TLS and
// Kerberos stack it pulls in), linked only by the programs that offer it:
// such a program installs its opener (installPostgresStore) before it opens
// a store. Without one, a postgresql:// location is refused with a message.
using StoreOpener = std::unique_ptr<ServiceStore> (*)(const std::string& location, std::string* error);
void setPostgresStoreOpener(StoreOpener opener);

}  // namespace zk::server

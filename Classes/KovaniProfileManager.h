#pragma once
// The client of the maker's profile and score service: an anonymous identity
// on first start, a login on every start, the player's social-network
// details, scores and leaderboard pages. Replies become custom events:
//   "SCORES_UPLOADED_EVENT"      a score upload succeeded (no data);
//   "LEADERBOARD_FETCHED_EVENT"  a leaderboard reply parsed as JSON (any
//                                value, object or not); the data is the
//                                parsed reply, a rapidjson::Document* that
//                                lives only during the dispatch;
//   "FB_PROFILE_UPDATED_EVENT"   the social details were copied into the
//                                profile (no data).
// Failed exchanges and unsuccessful replies are dropped silently.
#include "engine/base/Singleton.h"
#include "engine/base/Value.h"
#include "engine/scene/RefVector.h"

#include <string>

namespace engine {
class HttpClient;
class HttpRequest;
class HttpResponse;
}  // namespace engine

namespace quorl {
namespace facebook {
class GraphObject;
}
}  // namespace quorl

class UserProfile;

class KovaniProfileManager : public engine::Singleton<KovaniProfileManager> {
public:
    // The one client; the first call builds it and signs in.
    using engine::Singleton<KovaniProfileManager>::getInstance;
    // True once the client has been built. The game never calls it.
    using engine::Singleton<KovaniProfileManager>::hasInstance;
    // Drops the client, dropping its exchanges in flight; the process-wide
    // settings (URLs, game id, started flag) stay. The game never calls it;
    // tests use it to start the client again as a new run would.
    using engine::Singleton<KovaniProfileManager>::destroyInstance;

    // Whether a caller has already started the client (it is started once).
    static bool isKovaniInitialized();
    static void setKovaniInitialized(bool started);

    // Sets the game id and recomputes the URLs.
    static void setGameID(const std::string& gameId);
    // True switches to the test server and the test game id; false changes nothing.
    static void setTestMode(bool testMode);
    // Points the client at another service root (the desktop host's
    // --service-url); a root without a final "/" gets one. Recomputes the URLs.
    static void setBaseUrl(const std::string& baseUrl);
    // Recomputes the four request URLs from the base URL and the game id.
    static void updateUrls();

    static const std::string& getBaseUrl();
    static const std::string& getGameID();
    static const std::string& getUserUrl();
    static const std::string& getProfileUrl();
    static const std::string& getLoginUrl();
    static const std::string& getScoreUrl();

    // The requests. userLogin keeps its flag: a successful login reply then
    // uploads the stored best score.
    void createAnonymousProfile();
    void userLogin(bool uploadAfterLogin);
    void updateKovaniProfile();
    void updateScore(int score);
    void fetchLeaderboard(int offset, int limit);
    void uploadGooglePlayProfile(const engine::ValueMap& dictionary);

    // After a social login: fetch the player's details from the social network.
    void doAfterFBLogin();
    // Copies the details into the profile, saves it and uploads it.
    void fetchDetailsFBCallback(int error, quorl::facebook::GraphObject* user);

    // The completion of every request: routes the reply by its tag and method.
    void onHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response);

    bool getUploadAfterLogin() const { return _uploadAfterLogin; }

    // The form bodies, in their field order, each value percent-encoded.
    std::string anonymousProfileBody() const;
    std::string loginBody() const;
    std::string profileUpdateBody() const;
    static std::string scoreBody(int score);

    static constexpr const char* kScoresUploadedEvent = "SCORES_UPLOADED_EVENT";
    static constexpr const char* kLeaderboardFetchedEvent = "LEADERBOARD_FETCHED_EVENT";
    static constexpr const char* kProfileUpdatedEvent = "FB_PROFILE_UPDATED_EVENT";
    static constexpr const char* kHighscoreKey = "highscore";
    // Replies nested deeper than this are treated as unparsable.
    static constexpr int kMaxReplyDepth = 64;

    // What an id or a name taken from a reply must be before it is stored
    // (a stored id goes with every login, a name with every profile update):
    // an id is 1 to kMaxIdLength letters, digits or "-_.:"; a name is UTF-8
    // text of at most kMaxNameLength bytes without control characters.
    static constexpr size_t kMaxIdLength = 128;
    static constexpr size_t kMaxNameLength = 256;
    static bool isUsableId(const std::string& id);
    static bool isUsableName(const std::string& name);

    // The members the client takes from a service reply (each "" when missing
    // or not a string). False when the reply is not a JSON object, or nests
    // deeper than kMaxReplyDepth.
    struct ReplyFields {
        bool success = false;  // "status" is "success"
        std::string userId, userName, newUserId;
        bool hasNewUserId = false;  // the member is there, whatever its type
    };
    static bool readReply(const std::string& body, ReplyFields* fields);

private:
    friend class engine::Singleton<KovaniProfileManager>;
    KovaniProfileManager();
    void onSingletonCreated();  // reaches the profile and signs in
    ~KovaniProfileManager();
    KovaniProfileManager(const KovaniProfileManager&) = delete;
    KovaniProfileManager& operator=(const KovaniProfileManager&) = delete;

    void signIn();
    // Sends a request; withUserAgent adds the "user-agent:" header line.
    void send(engine::HttpRequest* request, bool withUserAgent);
    void post(const std::string& url, const std::string& body, bool withUserAgent);

    void handleAnonProfileResponse(const std::string& body);
    void handleProfileUpdate(const std::string& body);
    void handleUserLogin(const std::string& body);
    void handleUpdateScore(const std::string& body);
    void handleFetchLeaderboard(const std::string& body);

    UserProfile* _userProfile = nullptr;
    bool _uploadAfterLogin = false;
    engine::RefVector<engine::HttpRequest> _inFlight;  // sent and not yet answered
};

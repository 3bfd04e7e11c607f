#pragma once
// A social network simulated in-process, for the desktop game and scenario
// tests. It answers as the app's platform part would: the session reports
// OPENING, then OPENED or CLOSED_LOGIN_FAILED a short delay later; "/me"
// answers a configured player; page likes, score posts, friend requests and
// feed posts are answered by settings. Delays run on the engine scheduler
// (frames), never on a thread.
#include "services/social/SocialNetwork.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scheduler;
}

namespace services {

struct SimulatedSocialSettings {
    std::string appId = "100000000000000";
    bool acceptLogin = true;     // an interactive login succeeds
    bool storedLogin = false;    // a login from an earlier run can be restored at start
    std::vector<std::string> storedPermissions{"email", "user_location", "user_likes"};
    // The player "/me" answers.
    std::string playerId = "100000000000001";
    std::string firstName = "Dana";
    std::string lastName = "Desk";
    std::string name = "Dana Desk";
    std::string email = "dana.desk@example.com";
    std::string gender = "female";
    std::string location = "Springfield";
    std::string picture = "https://example.com/zarketa/player.png";
    bool likesPage = false;      // "/me/likes/<page id>" finds the like
    bool likeOnVisit = true;     // the player likes the page when the browser shows it
    // The answer to "checkForTwitterFollow": "following" = "true" or
    // "false", or no "following" entry at all.
    enum class Follow { Yes, No, Missing };
    Follow follows = Follow::Yes;
    float away = 1.5f;           // seconds a visit to another app keeps the game in the background
    float adLength = 2.0f;       // seconds an advertisement view lasts before it is reported
    bool sendDialogs = true;     // dialogs are sent (false: the user cancels them)
    // Friends who receive a request when the dialog names nobody.
    std::vector<std::string> recipients{"100000000000011", "100000000000012", "100000000000013"};
    float delay = 0.5f;          // seconds before an outcome is reported

    // Sets one setting from its text form, as "--social key=value" gives it:
    // login=accept|refuse, stored-login, likes=yes|no|on-visit,
    // follows=yes|no|missing, away=<seconds>, ad-length=<seconds>,
    // dialogs=send|cancel, recipients=id,id,..., delay=<seconds>, app-id, player-id, first-name,
    // last-name, name, email, gender, location, picture. Booleans take
    // yes/no, true/false, 1/0. False with a message on an unknown key or a
    // bad value (the settings stay as they were).
    bool apply(const std::string& key, const std::string& value, std::string& error);
    // The keys and values apply() takes, for --help texts.
    static std::string helpText();
};

class SimulatedSocialNetwork : public SocialNetwork {
public:
    // One call the toolkit made, as the scenario tests read them back.
    struct Call {
        std::string kind;  // "start", "open", "close", "requestReadPermissions",
                           // "requestPublishPermissions", "request", "dialog"
        long code = 0;
        std::string name;  // graph path or dialog name
        engine::ValueMap params;
        int method = 0;
        bool allowLoginUI = false;
        std::vector<std::string> permissions;
    };

    // With no scheduler given, the director's scheduler runs the delays.
    explicit SimulatedSocialNetwork(SimulatedSocialSettings settings = SimulatedSocialSettings(),
                                    engine::Scheduler* scheduler = nullptr);
    ~SimulatedSocialNetwork() override;

    void start() override;
    void open(bool allowLoginUI, const std::vector<std::string>& permissions, int defaultAudience,
              int loginBehavior) override;
    void close() override;
    void requestReadPermissions(const std::vector<std::string>& permissions) override;
    void requestPublishPermissions(const std::vector<std::string>& permissions) override;
    void request(long code, const std::string& graphPath, const engine::ValueMap& params, int method) override;
    void showDialog(long code, const std::string& dialog, const engine::ValueMap& params) override;

    SimulatedSocialSettings& settings() { return _settings; }
    int getState() const { return _state; }
    bool isSessionOpen() const { return _state == kSocialOpened || _state == kSocialOpenedTokenUpdated; }
    const std::vector<std::string>& getPermissions() const { return _permissions; }
    // The last score posted to "me/scores" (0 before any).
    long getPostedScore() const { return _postedScore; }
    const std::vector<Call>& getCalls() const { return _calls; }
    // Outcomes scheduled and not yet reported.
    int getPendingCount() const { return _pending; }

    // The player's browser showed the address (the game only opens its
    // page): with likes=on-visit the player likes the page there.
    void browse(const std::string& url);
    const std::vector<std::string>& getBrowsed() const { return _browsed; }

    // The answer a graph request gets now: (error, JSON text).
    std::pair<int, std::string> answerRequest(const std::string& graphPath, const engine::ValueMap& params,
                                              int method);

private:
    void later(float delay, std::function<void()> action);
    void report(int state, const std::vector<std::string>& permissions);
    engine::Scheduler* scheduler() const;
    std::string meJson(const engine::ValueMap& params) const;

    SimulatedSocialSettings _settings;
    engine::Scheduler* _scheduler;  // not owned; null: the director's
    int _state = 0;
    std::vector<std::string> _permissions;
    bool _tokenStored = false;
    std::uint64_t _generation = 0;  // bumped by close, so a login in flight is dropped
    std::uint64_t _nextKey = 0;
    std::uint64_t _nextObjectId = 1;
    int _pending = 0;
    long _postedScore = 0;
    std::vector<Call> _calls;
    std::vector<std::string> _browsed;
};

}  // namespace services

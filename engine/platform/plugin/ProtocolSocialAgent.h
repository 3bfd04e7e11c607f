#pragma once
// The social-network agent plug-in: tells whether the player is logged in to
// the social network and makes graph calls on the player's behalf. Its
// callbacks run on the main thread.
#include "engine/platform/plugin/PluginProtocol.h"

#include <functional>
#include <map>
#include <string>

namespace engine {
namespace plugin {

class ProtocolSocialAgent : public PluginProtocol {
public:
    enum class HttpMethod { GET = 0, POST = 1, DELETE = 2 };
    using Params = std::map<std::string, std::string>;
    // error 0 is success; the answer is the network's JSON text.
    using GraphCallback = std::function<void(int error, const std::string& answer)>;

    virtual bool isLoggedIn() = 0;
    // A graph call: a path such as "/me/scores", a method and text
    // parameters. The callback (when given) runs once, later.
    virtual void graphCall(const std::string& path, HttpMethod method, const Params& params,
                           GraphCallback callback) = 0;
};

// The name the game loads the social agent under.
inline constexpr const char kSocialAgentPluginName[] = "SocialAgent";

}  // namespace plugin
}  // namespace engine

/*
 * Keeps the one installed platform in a function-local static, which exists from its first use,
 * and fills it with the default whenever it is found empty.
 */
#include "Classes/quorl/facebook/Platform.h"

#include "Classes/quorl/facebook/ServicePlatform.h"

namespace quorl {
namespace facebook {

namespace {

std::unique_ptr<Platform>& instance() {
    static std::unique_ptr<Platform> platform;
    return platform;
}

}  // namespace

Platform::~Platform() = default;

Platform* Platform::getInstance() {
    if (!instance()) instance() = std::make_unique<ServicePlatform>();
    return instance().get();
}

// Destroys the former platform, so pointers from getInstance must not be kept across this call.
void Platform::setInstance(std::unique_ptr<Platform> platform) { instance() = std::move(platform); }

}  // namespace facebook
}  // namespace quorl


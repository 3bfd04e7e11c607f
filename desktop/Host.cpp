#include "desktop/Host.h"

#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/storage/UserDefault.h"
#include "services/bridge/NativeBridge.h"

namespace desktop {

std::vector<std::string> resourceSearchPaths() {
    std::vector<std::string> paths;
    const std::string resources = std::string(ZK_SOURCE_DIR) + "/Resources";
    if (engine::FileUtils::isDirectoryExist(resources)) paths.push_back(resources);
    paths.push_back(std::string(ZK_BINARY_DIR) + "/assets");
    return paths;
}

bool prepareHost(const Options& options, std::string& error) {
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths(resourceSearchPaths());
    if (!options.dataDir.empty()) {
        if (!engine::FileUtils::createDirectory(options.dataDir)) {
            error = "cannot create the data folder \"" + options.dataDir + "\"";
            return false;
        }
        files->setWritablePath(options.dataDir);
    }
    const std::string writable = files->getWritablePath();
    if (writable.empty() || !engine::FileUtils::isDirectoryExist(writable)) {
        error = "no usable data folder (tried \"" + writable + "\"); pass --data-dir DIR";
        return false;
    }
    return true;
}

bool preloadSpriteSheet(std::string& error) {
    if (engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist")) return true;
    std::string where;
    for (const auto& p : resourceSearchPaths()) where += (where.empty() ? "" : ", ") + p;
    error = "cannot read the sprite sheet \"sprite2.plist\" (looked in " + where +
            "); build the assets first (cmake --build <build> --target zk_assets)";
    return false;
}

void shutdownHost() {
    engine::Director::destroyInstance();
    services::NativeBridge::destroyInstance();
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::NotificationCenter::destroyInstance();
    engine::AudioEngine::destroyInstance();
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
}

}  // namespace desktop

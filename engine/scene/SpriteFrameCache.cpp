/*
 * Turns sprite-sheet frame lists into named SpriteFrame objects and finds them again by name.
 * Loading resolves the list's full path, stops if that path is already recorded, finds the sheet
 * texture, and reduces each entry, whatever its key layout, to a rectangle, a rotation flag, an
 * offset and an original size. A lookup tries the name as a frame first and as an alias second.
 * The path is recorded last, so a load that failed can be tried again.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/PropertyList.h"
#include "engine/scene/TextureCache.h"

#include <cmath>

namespace engine {

namespace {
std::string directoryOf(const std::string& path) {
    // The slash is kept so that a file name can be appended: "ui/hero.plist" gives "ui/", and a
    // path without a slash gives an empty string.
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An absent key yields Value::Null and inserts nothing. The result may refer into map, so map must
// outlive it.
const Value& member(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

bool has(const ValueMap& map, const char* key) { return map.find(key) != map.end(); }
}  // namespace

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    // Loading records full paths, so the name is resolved the same way here; a name that cannot be
    // resolved is tried as it stands.
    return _loadedFiles.count(full.empty() ? plist : full) > 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return addSpriteFramesWithFile(plist, nullptr); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(plist);
    if (full.empty()) {
        logWarning("SpriteFrameCache: frame list \"%s\" not found", plist.c_str());
        return false;
    }
    // This comes before texture is looked at: a second call for the same list with another texture
    // keeps the frames of the first.
    if (_loadedFiles.count(full)) return true;
    // Holding parsed keeps the shared map alive, since dict, metadata and frames below are
    // references and not copies.
    const std::shared_ptr<const ValueMap> parsed = PropertyList::readSharedDictionary(full);
    const ValueMap& dict = *parsed;
    // An empty map stands both for a failed read, which the reader has logged, and for a
    // dictionary with no entries.
    if (dict.empty()) return false;

    const ValueMap& metadata = member(dict, "metadata").asValueMap();
    int format = member(metadata, "format").asInt();
    if (!texture) {
        std::string name = member(metadata, "realTextureFileName").asString();
        if (name.empty()) name = member(metadata, "textureFileName").asString();
        std::string path;
        if (!name.empty()) {
            // Beside the list first, then along the search paths.
            std::string beside = directoryOf(full) + name;
            path = fu->isFileExist(beside) ? beside : name;
        } else {
            // A list that names no image uses its own path: "ui/hero.plist" leads to
            // "ui/hero.png".
            auto dot = full.find_last_of('.');
            path = (dot == std::string::npos ? full : full.substr(0, dot)) + ".png";
        }
        texture = Director::getInstance()->getTextureCache()->addImage(path);
        if (!texture) {
            logWarning("SpriteFrameCache: image \"%s\" of \"%s\" cannot be loaded", path.c_str(), plist.c_str());
            return false;
        }
    }

    const ValueMap& frames = member(dict, "frames").asValueMap();
    for (const auto& [name, value] : frames) {
        const ValueMap& fd = value.asValueMap();
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        // The keys present in the entry choose the layout; the format number serves only the
        // warning below.
        if (has(fd, "frame")) {
            rect = PropertyList::parseRect(member(fd, "frame").asString());
            rotated = member(fd, "rotated").asBool();
            offset = PropertyList::parseVec2(member(fd, "offset").asString());
            original = PropertyList::parseSize(member(fd, "sourceSize").asString());
        } else if (has(fd, "textureRect")) {
            Rect textureRect = PropertyList::parseRect(member(fd, "textureRect").asString());
            Size spriteSize = PropertyList::parseSize(member(fd, "spriteSize").asString());
            // The origin comes from textureRect and the size from spriteSize where that is given:
            // {{2,4},{32,32}} with {30,20} makes a 30x20 rectangle at 2,4.
            rect = Rect(textureRect.origin, spriteSize == Size::ZERO ? textureRect.size : spriteSize);
            rotated = member(fd, "textureRotated").asBool();
            offset = PropertyList::parseVec2(member(fd, "spriteOffset").asString());
            original = PropertyList::parseSize(member(fd, "spriteSourceSize").asString());
            for (const Value& alias : member(fd, "aliases").asValueVector()) {
                std::string aliasName = alias.asString();
                // An alias points to the frame's name, not to the frame, so it follows whatever is
                // stored under that name later. A repeated alias overwrites the earlier one.
                if (!aliasName.empty()) _aliases[aliasName] = name;
            }
        } else if (has(fd, "x")) {
            rect = Rect(member(fd, "x").asFloat(), member(fd, "y").asFloat(), member(fd, "width").asFloat(),
                        member(fd, "height").asFloat());
            offset = Vec2(member(fd, "offsetX").asFloat(), member(fd, "offsetY").asFloat());
            original = Size(std::fabs(member(fd, "originalWidth").asFloat()),
                            std::fabs(member(fd, "originalHeight").asFloat()));
        } else {
            logWarning("SpriteFrameCache: frame \"%s\" of \"%s\" has no rectangle (format %d)", name.c_str(), plist.c_str(),
                format);
            // One entry without a rectangle is passed over, and the list still counts as loaded.
            continue;
        }
        // Absent or unreadable size text parses to zero; the frame is then treated as untrimmed.
        if (original.width <= 0 || original.height <= 0) original = rect.size;
        addSpriteFrame(SpriteFrame::createWithTexture(texture, rect, rotated, offset, original), name);
    }
    _loadedFiles.insert(full);
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame) _frames.insert(name, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    if (SpriteFrame* frame = _frames.at(name)) return frame;
    auto alias = _aliases.find(name);
    return alias == _aliases.end() ? nullptr : _frames.at(alias->second);
}

// Aliases and the record of loaded files stay, so adding the same list again does not bring the
// frame back until removeSpriteFrames() has cleared that record.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { _frames.erase(name); }

void SpriteFrameCache::removeSpriteFrames() {
    _frames.clear();
    _aliases.clear();
    _loadedFiles.clear();
}

}  // namespace engine

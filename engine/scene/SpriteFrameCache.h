#pragma once
// Named sprite frames, read from sprite-sheet frame lists (XML property
// lists). Understood layouts: the frame/offset/rotated/sourceSize keys and
// the textureRect/textureRotated/spriteOffset/spriteSourceSize keys (with
// aliases), plus the plain x/y/width/height/offsetX/offsetY/originalWidth/
// originalHeight keys; the sheet image is metadata.textureFileName (or
// realTextureFileName), looked up beside the list first, else the list's
// name with ".png".
#include "engine/base/RefPtr.h"
#include "engine/base/Singleton.h"
#include "engine/scene/SpriteFrame.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace engine {

class Texture2D;

class SpriteFrameCache : public Singleton<SpriteFrameCache> {
public:
    // Reads a frame list once (later calls with the same list do nothing).
    // False, logged, when the list or its image cannot be read.
    bool addSpriteFramesWithFile(const std::string& plist);
    // Uses the given texture instead of the one the list names.
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null (not logged) when no frame has that name.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    std::size_t getSpriteFrameCount() const { return _frames.size(); }

private:
    friend class Singleton<SpriteFrameCache>;
    SpriteFrameCache() = default;
    ~SpriteFrameCache();
    RefMap<std::string, SpriteFrame> _frames;
    std::unordered_map<std::string, std::string> _aliases;  // alias -> frame name
    std::unordered_set<std::string> _loadedFiles;
};

}  // namespace engine

/*
 * Shares one texture among the names that resolve to the same full path. Lookups try the key as
 * given first, then the resolved path. The map holds a reference to each texture it lists, so
 * returned pointers are borrowed: a caller that must outlive the entry needs a reference of its
 * own.
 */
#include "engine/scene/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"


#include <vector>

namespace engine {

TextureCache::~TextureCache() { removeAllTextures(); }

std::string TextureCache::keyFor(const std::string& file) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    return full.empty() ? file : full;
}

Texture2D* TextureCache::addImage(const std::string& file) {
    if (file.empty()) return nullptr;
    // Finds a texture kept by addTexture under a plain key, with no file needed on disk.
    if (Texture2D* known = _textures.at(file)) return known;
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty()) {
        logWarning("TextureCache: image \"%s\" not found", file.c_str());
        return nullptr;
    }
    if (Texture2D* known = _textures.at(full)) return known;
    auto* texture = new Texture2D();
    if (!texture->initWithFile(full)) {
        texture->release();
        return nullptr;
    }
    _textures.insert(full, texture);
    texture->release();  // the cache's reference is the one left
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture || key.empty()) return;
    _textures.insert(key, texture);
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (Texture2D* texture = _textures.at(key)) return texture;
    return _textures.at(keyFor(key));
}

void TextureCache::removeTexture(Texture2D* texture) {
    // Keys are collected first because erasing inside the loop would invalidate its iterator; one
    // texture can sit under several keys.
    std::vector<std::string> keys;
    for (const auto& [key, held] : _textures)
        if (held == texture) keys.push_back(key);
    for (const std::string& key : keys) _textures.erase(key);
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (!_textures.erase(key)) _textures.erase(keyFor(key));
}

void TextureCache::removeAllTextures() { _textures.clear(); }

}  // namespace engine

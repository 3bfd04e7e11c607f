#pragma once
// Keeps one texture per image file: measured when first asked for, its
// pixels decoded (SDL2_image) only when a drawing backend needs them.
#include "engine/base/RefPtr.h"
#include "engine/scene/Texture2D.h"

#include <string>

namespace engine {

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture for an image file found along the search paths (or an
    // absolute path); loaded on first use. Null, logged, when the file is
    // missing or cannot be decoded.
    Texture2D* addImage(const std::string& file);
    // Keeps a texture made elsewhere under a key.
    void addTexture(Texture2D* texture, const std::string& key);
    // Null when nothing is kept under that file name or key.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    std::size_t getTextureCount() const { return _textures.size(); }

private:
    std::string keyFor(const std::string& file) const;
    RefMap<std::string, Texture2D> _textures;  // keyed by full path
};

}  // namespace engine

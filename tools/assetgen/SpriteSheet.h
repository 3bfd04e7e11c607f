// Packs sprite frames into one texture and writes the frame list as an XML
// property list (format 2: frame, offset, rotated, sourceColorRect, sourceSize).
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/Canvas.h"

namespace assetgen {

struct PackedFrame {
    std::string name;
    int x = 0, y = 0;        // top-left in the texture
    int w = 0, h = 0;        // trimmed size, unrotated
    bool rotated = false;    // stored turned 90 degrees clockwise (occupies h by w)
    int offsetX = 0, offsetY = 0;  // trimmed centre minus source centre, y up
    int colourX = 0, colourY = 0;  // trimmed rectangle within the source, y down
    int sourceW = 0, sourceH = 0;
};

class SpriteSheet {
public:
    // Adds a frame; trim cuts its transparent border, rotate stores it turned.
    void add(const std::string& name, const Canvas& image, bool rotate, bool trim);
    // Shelf-packs every frame into a texture no larger than maxSize square.
    bool pack(int maxSize, std::string& error);

    const Canvas& texture() const { return texture_; }
    const std::vector<PackedFrame>& frames() const { return frames_; }
    // The frame list; textureName goes into the metadata.
    std::string plist(const std::string& textureName) const;

private:
    struct Pending {
        PackedFrame f;
        Canvas pixels;  // trimmed, and already turned when rotated
    };
    std::vector<Pending> pending_;
    std::vector<PackedFrame> frames_;
    Canvas texture_;
};

// Rebuilds the full source image of a frame from the texture (for previews and checks).
Canvas extractFrame(const Canvas& texture, const PackedFrame& f);

}  // namespace assetgen

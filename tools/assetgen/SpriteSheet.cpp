/*
 * Collects images as named frames, lays them out on one texture and describes the result as an XML
 * property list. Each added image is cut and turned at once and waits in pending_ with its
 * geometry. Packing then picks a layout, draws those pixels into texture_ and fills frames_ with
 * the final positions. The property list is written from texture_ and frames_ alone, so packing
 * has to succeed first. extractFrame runs the same geometry backwards and needs just a texture and
 * a frame record.
 */
#include "tools/assetgen/SpriteSheet.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace assetgen {

namespace {
constexpr int kPadding = 2;

std::string rectText(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
           std::to_string(h) + "}}";
}
std::string pointText(int x, int y) { return "{" + std::to_string(x) + "," + std::to_string(y) + "}"; }

void addKey(pugi::xml_node dict, const char* key) { dict.append_child("key").text().set(key); }
void addString(pugi::xml_node dict, const char* key, const std::string& v) {
    addKey(dict, key);
    dict.append_child("string").text().set(v.c_str());
}
}  // namespace

// Cuts first and turns second, so w, h and the offsets describe the upright image and only the
// stored pixels have their sides swapped.
void SpriteSheet::add(const std::string& name, const Canvas& image, bool rotate, bool trim) {
    Pending p;
    p.f.name = name;
    p.f.sourceW = image.width();
    p.f.sourceH = image.height();
    int bx = 0, by = 0, bw = image.width(), bh = image.height();
    if (trim && image.opaqueBounds(bx, by, bw, bh)) {
        // Keep the offsets whole numbers: the margins on each axis must differ by an even amount.
        int l = bx, r = image.width() - bx - bw, t = by, b = image.height() - by - bh;
        // An odd difference would lose half a pixel in the offset, so the cut takes in one more
        // column. With width 10, bx 2 and bw 5 the margins are 2 and 3; bx becomes 1 and bw 6, and
        // the offset is exactly (1 - 3) / 2 = -1. When l is 0, r is odd and so at least 1, and the
        // column comes from the right.
        if ((l - r) % 2 != 0) {
            if (l > 0) --bx;
            ++bw;
        }
        if ((t - b) % 2 != 0) {
            if (t > 0) --by;
            ++bh;
        }
    } else {
        // Untrimmed, or no bounds reported: keep the whole image, undoing anything the call wrote
        // to these values.
        bx = by = 0;
        bw = image.width();
        bh = image.height();
    }
    int l = bx, r = image.width() - bx - bw, t = by, b = image.height() - by - bh;
    p.f.w = bw;
    p.f.h = bh;
    p.f.colourX = bx;
    p.f.colourY = by;
    p.f.offsetX = (l - r) / 2;
    p.f.offsetY = (b - t) / 2;
    p.f.rotated = rotate;
    Canvas cut = (bx == 0 && by == 0 && bw == image.width() && bh == image.height()) ? image : image.crop(bx, by, bw, bh);
    p.pixels = rotate ? cut.rotatedClockwise() : cut;
    pending_.push_back(std::move(p));
}

bool SpriteSheet::pack(int maxSize, std::string& error) {
    std::vector<size_t> order(pending_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tall frames go first so that the first frame on a shelf sets its height; names break ties to
    // keep the layout repeatable.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Canvas& A = pending_[a].pixels;
        const Canvas& B = pending_[b].pixels;
        if (A.height() != B.height()) return A.height() > B.height();
        return pending_[a].f.name < pending_[b].f.name;
    });
    // Try every width in steps of 16 pixels and keep the one with the
    // smallest area: the texture is no larger than the frames need.
    int bestW = 0, bestH = 0;
    std::vector<std::pair<int, int>> bestPos;
    for (int width = 256; width <= maxSize; width += 16) {
        std::vector<std::pair<int, int>> pos(pending_.size());
        int x = kPadding, y = kPadding, shelf = 0;
        bool ok = true;
        for (size_t i : order) {
            const Canvas& px = pending_[i].pixels;
            // A frame too wide even for an empty shelf rules this width out: 252 pixels fit a
            // width of 256, 253 do not.
            if (px.width() + 2 * kPadding > width) {
                ok = false;
                break;
            }
            if (x + px.width() + kPadding > width) {
                x = kPadding;
                y += shelf + kPadding;
                shelf = 0;
            }
            pos[i] = {x, y};
            x += px.width() + kPadding;
            shelf = std::max(shelf, px.height());
        }
        int height = y + shelf + kPadding;
        if (!ok || height > maxSize) continue;
        height = (height + 15) / 16 * 16;  // a whole number of 16-pixel rows is enough
        // Rounding can push the height past the limit: with maxSize 1000, 995 becomes 1008.
        if (height > maxSize) continue;
        if (bestW == 0 || static_cast<long>(width) * height < static_cast<long>(bestW) * bestH) {
            bestW = width;
            bestH = height;
            bestPos = pos;
        }
    }
    // bestW is still 0 when no width worked, or when maxSize is below 256 and none was tried. The
    // earlier texture and frames then stay as they were.
    if (bestW == 0) {
        error = "the sprite frames do not fit a " + std::to_string(maxSize) + " by " + std::to_string(maxSize) +
                " texture";
        return false;
    }
    texture_ = Canvas(bestW, bestH);
    frames_.clear();
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        p.f.x = bestPos[i].first;
        p.f.y = bestPos[i].second;
        texture_.blit(p.pixels, static_cast<float>(p.f.x), static_cast<float>(p.f.y));
        frames_.push_back(p.f);
    }
    std::sort(frames_.begin(), frames_.end(), [](const PackedFrame& a, const PackedFrame& b) { return a.name < b.name; });
    return true;
}

std::string SpriteSheet::plist(const std::string& textureName) const {
    pugi::xml_document doc;
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    pugi::xml_node root = plist.append_child("dict");
    addKey(root, "frames");
    pugi::xml_node frames = root.append_child("dict");
    for (const auto& f : frames_) {
        addKey(frames, f.name.c_str());
        pugi::xml_node d = frames.append_child("dict");
        // The size is written unturned even for a rotated frame, so a reader must swap w and h
        // when the rotated flag is true.
        addString(d, "frame", rectText(f.x, f.y, f.w, f.h));
        addString(d, "offset", pointText(f.offsetX, f.offsetY));
        addKey(d, "rotated");
        d.append_child(f.rotated ? "true" : "false");
        addString(d, "sourceColorRect", rectText(f.colourX, f.colourY, f.w, f.h));
        addString(d, "sourceSize", pointText(f.sourceW, f.sourceH));
    }
    addKey(root, "metadata");
    pugi::xml_node meta = root.append_child("dict");
    addKey(meta, "format");
    meta.append_child("integer").text().set(2);
    addString(meta, "realTextureFileName", textureName);
    addString(meta, "size", pointText(texture_.width(), texture_.height()));
    addString(meta, "textureFileName", textureName);
    std::ostringstream out;
    doc.save(out, "    ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

Canvas extractFrame(const Canvas& texture, const PackedFrame& f) {
    Canvas stored = texture.crop(f.x, f.y, f.rotated ? f.h : f.w, f.rotated ? f.w : f.h);
    Canvas upright = f.rotated ? stored.rotatedCounterClockwise() : stored;
    Canvas out(f.sourceW, f.sourceH);
    out.blit(upright, static_cast<float>(f.colourX), static_cast<float>(f.colourY));
    return out;
}

}  // namespace assetgen

/*
 * Draws a scene through SDL: draw works out the design-to-pixel mapping, has RenderQueue flatten
 * the tree, and sends the items one by one through drawItem, which sets the clip and picks a draw
 * method by node type. Those methods reduce sprites, label quads, slices, particles and colour
 * layers to textured or plain quads that end in quadCorners. There a quad is either drawn at once
 * as an upright copy or fill (software renderer) or added to a batch that flush sends. The frame's
 * clear is held back until something is drawn, so every drawing path settles it first. Textures
 * are uploaded on first use and kept on their Texture2D, tied to the renderer by a token.
 */
#include "engine/render/SdlRenderer.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/Log.h"
#include "engine/render/Clipping.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/ui/Scale9Sprite.h"

#include "engine/platform/ImageFiles.h"
#include "engine/platform/SdlLibrary.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A copy of a region of a texture scaled to the size it is drawn at, so that
// the software renderer draws it as a plain (unscaled) copy.
struct ScaledCopy {
    SDL_Texture* texture = nullptr;
    bool opaque = false;     // every pixel fully opaque
    long lastUsed = 0;       // frame number
    unsigned generation = 0; // the renderer's output scale it was made for
};

// Names one scaled copy of a texture: the source region in texture pixels (x, y, w, h) and the
// size in output pixels it is drawn at (dw, dh). The same region drawn at two sizes gives two
// copies.
struct ScaledKey {
    int x, y, w, h, dw, dh;
    bool operator==(const ScaledKey& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h && dw == o.dw && dh == o.dh;
    }
};

struct ScaledKeyHash {
    std::size_t operator()(const ScaledKey& k) const {
        std::size_t h = 0;
        // Multiplying before each xor makes the order of the fields count, so that a 10x20 and a
        // 20x10 region mix differently.
        for (int v : {k.x, k.y, k.w, k.h, k.dw, k.dh}) h = h * 1000003u ^ static_cast<std::size_t>(v);
        return h;
    }
};

}  // namespace

// The SDL copy of a texture (and its scaled copies), destroyed with the
// Texture2D unless the renderer that made it (and with it the copies) is
// already gone.
//
// On the software renderer a large image file is not uploaded whole until a
// draw needs it so: while every draw of it is served by a scaled copy (a
// full-screen background), the copy is made from a passing decode and the
// full-size pixels are never held. `texture` is null then, and textureFor
// hands out `stand_in` (one pixel) to name the image.
struct SdlRenderer::TextureData : Texture2D::BackendData {
    SDL_Texture* texture = nullptr;
    SDL_Texture* standIn = nullptr;
    Texture2D* source = nullptr;  // the owner of this data
    // Counts the decodes spent on scaled copies while the original is deferred; past
    // kMaxDecodesForCopies, scaledCopyFor uploads the original and keeps it.
    int decodesForCopies = 0;
    // Watches the renderer's token. It expires when the renderer lets its device resources go, and
    // from then on the SDL handles here must not be touched.
    std::weak_ptr<int> owner;
    std::unordered_map<ScaledKey, ScaledCopy, ScaledKeyHash> scaled;
    bool deferred() const { return texture == nullptr; }
    ~TextureData() override {
        // SDL destroys a renderer's textures along with the renderer, so destroying them again
        // here would be a double free.
        if (owner.expired()) return;
        for (auto& entry : scaled) sdl().DestroyTexture(entry.second.texture);
        if (texture) sdl().DestroyTexture(texture);
        if (standIn) sdl().DestroyTexture(standIn);
    }
};

namespace {

// Multiplies two 0..255 values as fractions of 255, rounded to the nearest: 200 and 128 give
// (25600 + 127) / 255 = 100. A factor of 255 leaves the other value as it is.
Uint8 mul(Uint8 a, Uint8 b) { return static_cast<Uint8>((a * b + 127) / 255); }

// An untinted colour skips the node's colour but still takes its opacity, so it fades with the
// node all the same.
SDL_Color modulate(const Color4B& c, const Color3B& tint, bool tinted, Uint8 opacity) {
    if (!tinted) return SDL_Color{c.r, c.g, c.b, mul(c.a, opacity)};
    return SDL_Color{mul(c.r, tint.r), mul(c.g, tint.g), mul(c.b, tint.b), mul(c.a, opacity)};
}

SDL_BlendMode blendFor(const ParticleSystem* system) {
    return system->isBlendAdditive() ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

// Texture pixel coordinates of a point of a frame's upright region (u right,
// v down from its top-left), for frames stored turned 90 degrees clockwise too.
Vec2 frameUV(const SpriteFrame* frame, float u, float v) {
    // The rectangle's size is the upright one, so a turned frame takes up height x width texture
    // pixels. With origin (10, 20) and size 30x40, the upright top-left (0, 0) maps to (50, 20)
    // and the bottom-right (30, 40) to (10, 50).
    const Rect& r = frame->getRect();
    if (!frame->isRotated()) return Vec2(r.origin.x + u, r.origin.y + v);
    return Vec2(r.origin.x + (r.size.height - v), r.origin.y + u);
}

}  // namespace

// The renderer is taken as software only when SDL reports its info and the flag is set; if the
// query fails, the accelerated paths are used. The reserved buffers hold 1024 plain quads: 4
// vertices and 6 indices each.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : _renderer(renderer), _token(std::make_shared<int>(0)) {
    SDL_RendererInfo info;
    _software = sdl().GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    _vertices.reserve(4096);
    _indices.reserve(6144);
}

SdlRenderer::~SdlRenderer() { releaseDeviceResources(); }

void SdlRenderer::setOverlay(Node* node) { _overlay = node; }

void SdlRenderer::releaseDeviceResources() {
    // The particle fallback texture's SDL copy goes while the renderer lives.
    _particleTexture.reset();
    // Replacing the token expires the owner of every TextureData made so far: their destructors
    // leave the SDL handles alone, and textureFor no longer accepts them and uploads afresh. It
    // must come after the particle texture is dropped, whose destructor still needs the old token.
    _token = std::make_shared<int>(0);
}

// Gives 0x0 when SDL cannot tell the size, since both values start at zero.
Size SdlRenderer::getOutputSize() const {
    int w = 0, h = 0;
    sdl().GetRendererOutputSize(_renderer, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

// Other formats are ignored and the current one stays. Choose the format before the first upload:
// scaledCopyFor reads the pixels of textures already uploaded as being in the current format.
void SdlRenderer::useTextureFormat(Uint32 format) {
    // Only the byte order of the two kinds of 32-bit pixels is known here.
    if (format == SDL_PIXELFORMAT_RGBA32 || format == SDL_PIXELFORMAT_BGRA32) _softwareFormat = format;
}

// Converts in place from the RGBA bytes the decoder writes to the chosen format. Swapping the
// first and third byte is enough, as green and alpha sit at the same place in both.
void SdlRenderer::toTextureFormat(void* pixels, int pitch, int w, int h) const {
    if (_softwareFormat == SDL_PIXELFORMAT_RGBA32) return;
    // R, G, B, A bytes become B, G, R, A.
    for (int y = 0; y < h; ++y) {
        // The pitch is in bytes and may be larger than w * 4, so each row's start is worked out
        // from it rather than by running on from the row before.
        auto* p = static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < w; ++x, p += 4) std::swap(p[0], p[2]);
    }
}

SDL_Texture* SdlRenderer::uploadStreaming(Texture2D* texture) {
    // Streaming, so that its pixels can be read back for scaled copies; the
    // image is decoded straight into it.
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Texture* native = sdl().CreateTexture(_renderer, _softwareFormat, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (native && sdl().LockTexture(native, nullptr, &pixels, &pitch) == 0) {
        bool ok = texture->copyPixelsTo(pixels, pitch);
        if (ok) toTextureFormat(pixels, pitch, w, h);
        sdl().UnlockTexture(native);
        // Without pixels the new texture is of no use, so it is destroyed and the caller gets
        // null, as it does for an image of no size.
        if (!ok) {
            sdl().DestroyTexture(native);
            return nullptr;
        }
    }
    if (!native) {
        logError("SdlRenderer: cannot upload texture \"%s\": %s", texture->getPath().c_str(), sdl().GetError());
        return nullptr;
    }
    sdl().SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
    texture->releaseSurface();
    return native;
}

// Gives the full-size texture, uploading it now if it was deferred. Once that succeeds the data is
// no longer deferred and later calls return the same texture; a failed upload leaves it deferred,
// to be tried again on the next call. The result can be null.
SDL_Texture* SdlRenderer::originalOf(TextureData* data) {
    if (!data->deferred()) return data->texture;
    data->texture = uploadStreaming(data->source);
    return data->texture;
}

SDL_Texture* SdlRenderer::textureFor(Texture2D* texture) {
    _lastData = nullptr;
    if (!texture) return nullptr;
    // The slot can hold data of another kind, or data made under an older token; both are passed
    // over and replaced by a fresh upload below.
    auto* data = dynamic_cast<TextureData*>(texture->getBackendData());
    if (data && data->owner.lock() == _token) {
        _lastData = data;
        return data->deferred() ? data->standIn : data->texture;
    }
    SDL_Texture* native = nullptr;
    SDL_Texture* standIn = nullptr;
    if (_software) {
        const long pixels = static_cast<long>(texture->getPixelsWide()) * texture->getPixelsHigh();
        // Deferring pays only for a large image whose pixels are not in memory yet, and it needs
        // an image that can be decoded again, since the pixels are dropped after each scaled copy.
        if (texture->canDecodeAgain() && !texture->hasSurface() && pixels >= kDeferredOriginalPixels) {
            standIn = sdl().CreateTexture(_renderer, _softwareFormat, SDL_TEXTUREACCESS_STATIC, 1, 1);
            if (standIn) sdl().SetTextureBlendMode(standIn, SDL_BLENDMODE_BLEND);
        }
        if (!standIn) {
            native = uploadStreaming(texture);
            if (!native) return nullptr;
        }
    } else {
        // A PNG goes up in bands of rows, so its pixels are never all held
        // on this side as well as the driver's.
        const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
        if (!texture->hasSurface() && w > 0 && h > 0) {
            native = sdl().CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
            bool uploaded = false;
            if (native)
                uploaded = texture->decodeInBands(64, [&](const unsigned char* rows, int first, int count, int pitch) {
                    SDL_Rect band{0, first, w, count};
                    return sdl().UpdateTexture(native, &band, rows, pitch) == 0;
                });
            // A failed band, or an image that cannot be decoded in bands, would leave a partly
            // filled texture. It is dropped, and the upload goes through a whole surface below
            // instead.
            if (!uploaded && native) {
                sdl().DestroyTexture(native);
                native = nullptr;
            }
        }
        if (!native) {
            SDL_Surface* surface = texture->getSurface();
            if (!surface) return nullptr;
            native = sdl().CreateTextureFromSurface(_renderer, surface);
        }
        if (!native) {
            logError("SdlRenderer: cannot upload texture \"%s\": %s", texture->getPath().c_str(), sdl().GetError());
            return nullptr;
        }
        sdl().SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
    }
    // Everything that could fail is behind this point, so an image that could not be uploaded gets
    // no data attached and is tried again on its next draw.
    auto fresh = std::make_unique<TextureData>();
    fresh->texture = native;
    fresh->standIn = standIn;
    fresh->source = texture;
    fresh->owner = _token;
    _lastData = fresh.get();
    texture->setBackendData(std::move(fresh));
    // The renderer holds the pixels now; an image file's decoded copy goes.
    texture->releaseSurface();
    ++_stats.uploads;
    return native ? native : standIn;
}

// Returns a copy of the region src scaled to dw x dh, from the cache or newly made, and null when
// none can be made. *opaque is written only on success, so the caller must set it beforehand. The
// steps on a miss are: drop stale copies, get at the full-size pixels, scale them into a new
// texture, check its alpha, store it.
SDL_Texture* SdlRenderer::scaledCopyFor(TextureData* data, const SDL_Rect& src, int dw, int dh, bool* opaque) {
    if (!data) return nullptr;
    ScaledKey key{src.x, src.y, src.w, src.h, dw, dh};
    auto it = data->scaled.find(key);
    // A copy made for an earlier output scale does not count as a hit, even at the same size; it
    // is removed in the loop below and made anew.
    if (it != data->scaled.end() && it->second.generation == _scaleGeneration) {
        it->second.lastUsed = _frame;
        *opaque = it->second.opaque;
        return it->second.texture;
    }
    // Copies not drawn for a while (or made for another output scale) go.
    for (auto e = data->scaled.begin(); e != data->scaled.end();) {
        // This runs only when a copy is missing, so an image whose copies are all found keeps even
        // the unused ones. A stale copy under the very key being asked for goes here too, which is
        // why storing the new one at the end cannot leave an old texture undestroyed.
        if (e->second.generation != _scaleGeneration || _frame - e->second.lastUsed > kScaledCopyLifetime) {
            sdl().DestroyTexture(e->second.texture);
            e = data->scaled.erase(e);
        } else {
            ++e;
        }
    }
    // A deferred original is decoded for the copy and dropped again, unless
    // it keeps being asked for new sizes.
    if (data->deferred() && ++data->decodesForCopies > kMaxDecodesForCopies && !originalOf(data)) return nullptr;
    SDL_Texture* texture = data->texture;
    SDL_Surface* whole = nullptr;
    if (texture) {
        void* pixels = nullptr;
        int pitch = 0;
        if (sdl().LockTexture(texture, nullptr, &pixels, &pitch) != 0) return nullptr;
        int tw = 0, th = 0;
        sdl().QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // This surface only borrows the locked pixels of the texture, so the lock has to last
        // until the surface is freed near the end.
        whole = sdl().CreateRGBSurfaceWithFormatFrom(pixels, tw, th, 32, pitch, _softwareFormat);
    } else {
        // Decoded as an upload would decode it, so the copy is the same.
        Texture2D* source = data->source;
        whole = sdl().CreateRGBSurfaceWithFormat(0, source->getPixelsWide(), source->getPixelsHigh(), 32,
                                               _softwareFormat);
        const bool decoded = whole && source->copyPixelsTo(whole->pixels, whole->pitch);
        if (decoded) toTextureFormat(whole->pixels, whole->pitch, whole->w, whole->h);
        // The decoded pixels are in `whole` now, so the image's own surface can go, whether or not
        // the decoding worked.
        source->releaseSurface();
        if (whole && !decoded) {
            sdl().FreeSurface(whole);
            return nullptr;
        }
    }
    // Scaled straight into the copy's own pixels: no third buffer.
    SDL_Texture* copy = whole ? sdl().CreateTexture(_renderer, _softwareFormat, SDL_TEXTUREACCESS_STREAMING, dw, dh)
                              : nullptr;
    void* copyPixels = nullptr;
    int copyPitch = 0;
    SDL_Surface* scaled = nullptr;
    if (copy && sdl().LockTexture(copy, nullptr, &copyPixels, &copyPitch) == 0) {
        scaled = sdl().CreateRGBSurfaceWithFormatFrom(copyPixels, dw, dh, 32, copyPitch, _softwareFormat);
        // The unlocking after the scaling runs only when `scaled` exists, so the lock has to be
        // undone here in the other case.
        if (!scaled) sdl().UnlockTexture(copy);
    }
    bool allOpaque = false;
    bool made = false;
    if (scaled) {
        // Without blending the blit writes colour and alpha as they are; blending would mix them
        // with whatever the new texture's memory holds.
        sdl().SetSurfaceBlendMode(whole, SDL_BLENDMODE_NONE);
        SDL_Rect from = src;
        if (sdl().UpperBlitScaled(whole, &from, scaled, nullptr) == 0) {
            made = true;
            allOpaque = true;
            // Looks for a pixel that is not fully opaque and stops at the first. Alpha is the
            // fourth byte in both RGBA and BGRA, so the format does not matter.
            for (int y = 0; y < dh && allOpaque; ++y) {
                const auto* row = static_cast<const Uint8*>(scaled->pixels) + static_cast<std::ptrdiff_t>(y) * scaled->pitch;
                for (int x = 0; x < dw; ++x)
                    if (row[x * 4 + 3] != 255) {
                        allOpaque = false;
                        break;
                    }
            }
        }
        // The surface sits on the copy's locked pixels, so it is freed before the texture is
        // unlocked. Freeing it leaves the pixels in place, as they belong to the texture.
        sdl().FreeSurface(scaled);
        sdl().UnlockTexture(copy);
    }
    // A copy that was created but not filled must not reach the cache, or its undefined pixels
    // would be drawn on later frames.
    if (copy && !made) {
        sdl().DestroyTexture(copy);
        copy = nullptr;
    }
    // The same order as for the copy: first the surface over the pixels, then the lock on the
    // texture that owns them.
    if (whole) sdl().FreeSurface(whole);
    if (texture) sdl().UnlockTexture(texture);
    if (!copy) return nullptr;
    data->scaled[key] = ScaledCopy{copy, allOpaque, _frame, _scaleGeneration};
    *opaque = allOpaque;
    return copy;
}

// The answer is stored per exact class, so the chain of casts runs once for each class and not for
// each node. A subclass gets an entry of its own with the kind of the first base that matches, and
// classes that draw nothing are remembered as NONE too. A new drawable type needs a cast here and
// a case in drawItem.
SdlRenderer::Kind SdlRenderer::kindOf(Node* node) {
    std::type_index type(typeid(*node));
    auto it = _kinds.find(type);
    if (it != _kinds.end()) return it->second;
    Kind kind = Kind::NONE;
    if (dynamic_cast<Sprite*>(node)) kind = Kind::SPRITE;
    else if (dynamic_cast<Label*>(node)) kind = Kind::LABEL;
    else if (dynamic_cast<ui::Scale9Sprite*>(node)) kind = Kind::SCALE9;
    else if (dynamic_cast<ParticleSystem*>(node)) kind = Kind::PARTICLES;
    else if (dynamic_cast<LayerColor*>(node)) kind = Kind::LAYER_COLOR;
    else if (dynamic_cast<TransitionFade*>(node)) kind = Kind::FADE;
    _kinds.emplace(type, kind);
    return kind;
}

// Works out afresh, on every draw, how design points map to output pixels and which part of the
// output the picture fills. It has to run before anything uses _designToPixels, _outputSize or the
// frame clip.
void SdlRenderer::updateMapping() {
    Size out = getOutputSize();
    Size design = out;
    Rect viewport(0, 0, out.width, out.height);
    Size frame = out;
    if (Director::hasInstance()) {
        if (GLView* view = Director::getInstance()->getOpenGLView()) {
            design = view->getDesignResolutionSize();
            frame = view->getFrameSize();
            viewport = view->getViewPortRect();
        } else {
            design = Director::getInstance()->getWinSize();
            viewport = Rect(0, 0, out.width, out.height);
            frame = out;
        }
    }
    // A size of zero would be divided by below; one design unit per output pixel over the whole
    // output is used instead.
    if (design.width <= 0 || design.height <= 0 || frame.width <= 0 || frame.height <= 0) {
        design = frame = out;
        viewport = Rect(0, 0, out.width, out.height);
    }
    // Frame pixels -> output pixels (a window's drawable may be larger than its frame).
    float kx = out.width / frame.width, ky = out.height / frame.height;
    // Example: a 1000 wide frame on a 2000 wide output gives kx = 2; a viewport 800 wide showing a
    // design 400 wide then gives sx = 800 / 400 * 2 = 4 output pixels per design unit.
    float sx = viewport.size.width / design.width * kx;
    float sy = viewport.size.height / design.height * ky;
    if (sx != _pixelScale.x || sy != _pixelScale.y || out.width != _outputSize.width || out.height != _outputSize.height)
        ++_scaleGeneration;  // scaled copies are remade at the new scale
    _outputSize = out;
    _pixelScale = Vec2(sx, sy);
    // A picture that keeps its proportions leaves bars on two sides: nothing
    // is drawn there (every drawing is clipped to the picture).
    const float left = viewport.origin.x * kx, top = viewport.origin.y * ky;
    const float right = left + viewport.size.width * kx, bottom = top + viewport.size.height * ky;
    // Half a pixel of slack keeps rounding errors from counting as bars. With kx = 2, a viewport
    // from 100 to 900 covers the output from 200 to 1800; 1800 is less than 1999.5, so the picture
    // is framed.
    _framed = left > 0.5f || top > 0.5f || right < out.width - 0.5f || bottom < out.height - 0.5f;
    if (_framed) {
        // The edges are rounded and the size taken from them, rather than rounding the size
        // itself, so the right and bottom edges land on the pixel nearest to where they belong.
        const int x0 = static_cast<int>(std::lround(left)), y0 = static_cast<int>(std::lround(top));
        _frameClip = SDL_Rect{x0, y0, static_cast<int>(std::lround(right)) - x0, static_cast<int>(std::lround(bottom)) - y0};
    }
    // x' = vx + sx * x;  y' = vy + sy * (designH - y)
    _designToPixels = AffineTransform{sx, 0, 0, -sy, viewport.origin.x * kx, viewport.origin.y * ky + sy * design.height};
}

// Does the frame's clear if it is still owed. Each drawing path calls it just before its SDL call;
// a clear coming later would wipe what was drawn. SDL's clear ignores the clip rectangle, so the
// bars around a framed picture are cleared as well.
void SdlRenderer::clearIfPending() {
    if (!_clearPending) return;
    _clearPending = false;
    sdl().SetRenderDrawColor(_renderer, _clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    sdl().RenderClear(_renderer);
    if (_callLog) {
        SdlCall call;
        call.kind = SdlCall::Kind::Clear;
        call.color = SDL_Color{_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a};
        _callLog->push_back(std::move(call));
    }
}

// Call it before clearIfPending and only for a drawing that replaces every pixel it touches: it
// cancels the clear for good in this frame. On an 800x600 output, a rectangle at (-10, 0) of
// 820x600 covers everything; one starting at x = 1 does not.
void SdlRenderer::coverOutput(const SDL_FRect& dst) {
    // Only the first drawing of a frame can stand in for the clear, and only
    // where nothing clips it.
    if (!_clearPending || _clipOn) return;
    if (dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= _outputSize.width && dst.y + dst.h >= _outputSize.height) {
        _clearPending = false;
        ++_stats.skippedClears;
    }
}

Vec2 SdlRenderer::designToPixel(const Vec2& designPoint) const { return _designToPixels.apply(designPoint); }

void SdlRenderer::render(Scene* scene) {
    draw(scene);
    present();
}

void SdlRenderer::render(Scene* scene, Node* overlay) {
    draw(scene, overlay);
    present();
}

// Draws a whole frame but does not present it; the render methods do that afterwards. The order of
// the parts is the order on screen: scene, then the overlay passed in, then the host's own
// overlay.
void SdlRenderer::draw(Scene* scene, Node* overlay) {
    _stats = Stats{};
    updateMapping();
    // The remembered clip is set to match what SDL is given here, because setClip compares against
    // it to leave out changes that change nothing.
    _clipOn = _framed;
    _clip = _frameClip;
    sdl().RenderSetClipRect(_renderer, _framed ? &_clip : nullptr);
    if (_callLog)
        _callLog->push_back(SdlCall{SdlCall::Kind::Clip, nullptr, SDL_BLENDMODE_NONE, {},
                                    _framed ? _clip : SDL_Rect{0, 0, 0, 0}, {}, _framed, {}, {}});
    // Parents may have moved, or been replaced at the same address, since the last frame, so the
    // clipping rectangle remembered for one is not carried over.
    _clipParent = nullptr;
    // The frame number dates the use of scaled copies, and their age is measured in it.
    ++_frame;
    _lastData = nullptr;
    // The clear waits for the first drawing: an opaque image over the whole
    // output makes it unneeded.
    _clearPending = true;
    _queue.build(scene);
    for (const RenderItem& item : _queue.items()) {
        ++_stats.items;
        drawItem(item);
    }
    if (overlay && overlay->isVisible()) {
        // The queue is reused, which discards the scene's items; they have all been drawn or
        // batched by now.
        _queue.buildFrom(overlay);
        for (const RenderItem& item : _queue.items()) {
            ++_stats.items;
            drawItem(item);
        }
    }
    // The host's own overlay (say, the frame rate) goes over everything.
    if (_overlay) {
        _overlayQueue.buildFrom(_overlay.get());
        // These items are left out of the item count, though their quads and draw calls are still
        // counted.
        for (const RenderItem& item : _overlayQueue.items()) drawItem(item);
    }
    // Sends the last batch, which nothing else would do. If the frame drew nothing at all the
    // clear is still owed, and the next line does it, so an empty scene shows the clear colour.
    flush();
    clearIfPending();
    sdl().RenderSetClipRect(_renderer, nullptr);
    if (_callLog) _callLog->push_back(SdlCall{SdlCall::Kind::Clip, nullptr, SDL_BLENDMODE_NONE, {}, {}, {}, false, {}, {}});
    _clipOn = false;
}

// Repeats a recorded frame on r without the scene. The textures in the calls must still exist and
// belong to r. A frame whose clear was skipped has no Clear entry; its first copy or fill covers
// the output instead.
void SdlRenderer::replayCalls(SDL_Renderer* r, const std::vector<SdlCall>& calls) {
    using Kind = SdlCall::Kind;
    for (const auto& c : calls) {
        switch (c.kind) {
        case Kind::Clear:
            sdl().SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            sdl().RenderClear(r);
            break;
        case Kind::Clip:
            // A Clip entry carries its rectangle in src.
            sdl().RenderSetClipRect(r, c.clipOn ? &c.src : nullptr);
            break;
        case Kind::Fill:
            sdl().SetRenderDrawBlendMode(r, c.blend);
            sdl().SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            sdl().RenderFillRectF(r, &c.dst);
            break;
        case Kind::Copy:
            sdl().SetTextureBlendMode(c.texture, c.blend);
            sdl().SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            sdl().SetTextureAlphaMod(c.texture, c.color.a);
            sdl().RenderCopyF(r, c.texture, &c.src, &c.dst);
            sdl().SetTextureColorMod(c.texture, 255, 255, 255);
            sdl().SetTextureAlphaMod(c.texture, 255);
            break;
        case Kind::Geometry:
            // SDL takes the blend mode from the texture when there is one and from the renderer
            // otherwise, so it is set on whichever applies. Colours are in the vertices.
            if (c.texture) sdl().SetTextureBlendMode(c.texture, c.blend);
            else sdl().SetRenderDrawBlendMode(r, c.blend);
            sdl().RenderGeometry(r, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                               static_cast<int>(c.indices.size()));
            break;
        }
    }
}

void SdlRenderer::drawItem(const RenderItem& item) {
    Kind kind = kindOf(item.node);
    // Nodes that draw nothing leave before setClip, so they cause no clip change and do not break
    // up a batch.
    if (kind == Kind::NONE) return;
    // A fade has an opacity of its own, apart from the node's, and drawFade checks that one.
    if (item.opacity == 0 && kind != Kind::FADE) return;
    setClip(item);
    switch (kind) {
    case Kind::SPRITE: drawSprite(item); break;
    case Kind::LABEL: drawLabel(item); break;
    case Kind::SCALE9: drawScale9(item); break;
    case Kind::PARTICLES: drawParticles(item); break;
    case Kind::LAYER_COLOR: drawLayerColor(item); break;
    case Kind::FADE: drawFade(item); break;
    case Kind::NONE: break;
    }
}

// Brings SDL's clip to what this item needs: its clipping ancestors' rectangle in pixels, cut down
// to the picture when there are bars.
void SdlRenderer::setClip(const RenderItem& item) {
    const Node* parent = item.node->getParent();
    // Siblings have the same ancestors, so the rectangle is looked up once for a run of them. A
    // node without a parent is looked up every time, because null is also what draw resets the
    // remembered parent to.
    if (parent != _clipParent || !parent) {
        _clipParent = parent;
        _clipParentHas = clippingRectForNode(item.node, &_clipParentRect);
    }
    SDL_Rect wanted = _framed ? _frameClip : SDL_Rect{0, 0, 0, 0};
    if (_clipParentHas) {
        Rect px = _designToPixels.applyToRect(_clipParentRect);
        int x0 = static_cast<int>(std::lround(px.getMinX())), y0 = static_cast<int>(std::lround(px.getMinY()));
        int x1 = static_cast<int>(std::lround(px.getMaxX())), y1 = static_cast<int>(std::lround(px.getMaxY()));
        // Both edges are rounded as everywhere else, and the size is held at zero or more.
        const SDL_Rect node{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        if (!_framed) wanted = node;
        else if (!sdl().IntersectRect(&node, &_frameClip, &wanted)) wanted = SDL_Rect{0, 0, 0, 0};
    }
    const bool on = _clipParentHas || _framed;
    bool same = _clipOn == on &&
                (!_clipOn || (wanted.x == _clip.x && wanted.y == _clip.y && wanted.w == _clip.w && wanted.h == _clip.h));
    if (same) return;
    // The vertices waiting in the batch were meant for the old clip, so they have to be sent
    // before it changes.
    flush();
    _clipOn = on;
    _clip = wanted;
    if (_clipOn && (_clip.w == 0 || _clip.h == 0)) {
        // Clipped to nothing: SDL treats an empty rectangle as "no clipping".
        _clip = SDL_Rect{-2, -2, 1, 1};
    }
    sdl().RenderSetClipRect(_renderer, _clipOn ? &_clip : nullptr);
    if (_callLog) _callLog->push_back(SdlCall{SdlCall::Kind::Clip, nullptr, SDL_BLENDMODE_NONE, {}, _clip, {}, _clipOn, {}, {}});
}

// Sends the batched vertices as one draw call and empties the batch. It must run before a change
// of clip, texture or blend mode, and before any direct copy or fill, or things would appear in
// the wrong order.
void SdlRenderer::flush() {
    if (_vertices.empty()) return;
    clearIfPending();
    if (_batchTexture) sdl().SetTextureBlendMode(_batchTexture, _batchBlend);
    else sdl().SetRenderDrawBlendMode(_renderer, _batchBlend);
    if (_callLog)
        _callLog->push_back(SdlCall{SdlCall::Kind::Geometry, _batchTexture, _batchBlend, {}, {}, {}, false, _vertices,
                                    _indices});
    if (sdl().RenderGeometry(_renderer, _batchTexture, _vertices.data(), static_cast<int>(_vertices.size()),
                           _indices.data(), static_cast<int>(_indices.size())) != 0) {
        // Reported once for the life of the program, not once per renderer, so a fault that
        // repeats every frame does not flood the log.
        static bool reported = false;
        if (!reported) logError("SdlRenderer: drawing failed: %s", sdl().GetError());
        reported = true;
    }
    ++_stats.drawCalls;
    _vertices.clear();
    _indices.clear();
}

// Every quad ends here. The corners are in output pixels and go round the quad, uv holds the
// matching texture pixels in the same order, and texSize turns those into 0..1. In software,
// upright quads are drawn at once as a fill or a copy; the others go into the batch as triangles.
void SdlRenderer::quadCorners(SDL_Texture* texture, SDL_BlendMode blend, const Vec2 corners[4], const Vec2 uv[4],
                              const Vec2& texSize, SDL_Color color) {
    auto horizontal = [](Vec2 a, Vec2 b) { return std::fabs(a.y - b.y) < 1e-3f; };
    auto vertical = [](Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-3f; };
    // Checking two neighbouring edges is enough, because the callers pass parallelograms.
    bool screenUpright = horizontal(corners[0], corners[1]) && vertical(corners[1], corners[2]);
    // The texture region must also run the same way as the quad on both axes, which a positive
    // product shows. A sprite flipped in x has its u falling while x rises, so the product is
    // negative and it goes out as triangles; so does a frame stored turned.
    bool upright = screenUpright && (texture == nullptr || (horizontal(uv[0], uv[1]) && vertical(uv[1], uv[2]) &&
                                                            (corners[1].x - corners[0].x) * (uv[1].x - uv[0].x) > 0 &&
                                                            (corners[2].y - corners[1].y) * (uv[2].y - uv[1].y) > 0));
    ++_stats.quads;
    // The data of the texture textureFor returned last, when it is this one:
    // a deferred original is uploaded here for the draws a scaled copy cannot serve.
    TextureData* data = _lastData && texture && (texture == _lastData->texture || texture == _lastData->standIn)
                            ? _lastData
                            : nullptr;
    const bool deferred = data && data->deferred();
    if (deferred && (!_software || !upright || _recorder)) {
        texture = originalOf(data);
        if (!texture) return;
    }
    if (_software && upright) {
        // SDL's software renderer can crash when it turns textured triangles
        // back into rectangles itself; an upright quad goes out as a plain
        // (exact and fast) copy instead.
        flush();
        // Edges snap to whole pixels, so that neighbouring quads (the slices
        // of a nine-slice image, say) meet without a gap or an overlap.
        float x0 = std::round(std::min(corners[0].x, corners[2].x)), x1 = std::round(std::max(corners[0].x, corners[2].x));
        float y0 = std::round(std::min(corners[0].y, corners[2].y)), y1 = std::round(std::max(corners[0].y, corners[2].y));
        // A quad that rounds to no width or height, say from 10.1 to 10.4, is not drawn.
        if (x1 <= x0 || y1 <= y0) return;
        SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
        DrawRecord* record = nullptr;
        if (_recorder) {
            _recorder->push_back(DrawRecord{texture, blend, color, true, {}, dst, {}, {}});
            record = &_recorder->back();
        }
        if (!texture) {
            // A fully opaque fill leaves nothing of what was there, so it can replace the clear.
            // It has to be asked before clearIfPending.
            if (color.a == 255 || blend == SDL_BLENDMODE_NONE) coverOutput(dst);
            clearIfPending();
            sdl().SetRenderDrawBlendMode(_renderer, blend);
            sdl().SetRenderDrawColor(_renderer, color.r, color.g, color.b, color.a);
            sdl().RenderFillRectF(_renderer, &dst);
            if (_callLog) _callLog->push_back(SdlCall{SdlCall::Kind::Fill, nullptr, blend, color, {}, dst, false, {}, {}});
        } else {
            float u0 = std::min(uv[0].x, uv[2].x), u1 = std::max(uv[0].x, uv[2].x);
            float v0 = std::min(uv[0].y, uv[2].y), v1 = std::max(uv[0].y, uv[2].y);
            SDL_Rect src{static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(v0)),
                         static_cast<int>(std::lround(u1 - u0)), static_cast<int>(std::lround(v1 - v0))};
            if (src.w <= 0 || src.h <= 0) return;
            if (record) record->src = src;
            // Scaling on every frame is what costs in software: draw a copy
            // made once at the drawn size instead, and an opaque one without
            // blending.
            SDL_Texture* from = texture;
            SDL_Rect region = src;
            bool opaque = false;
            const int dw = static_cast<int>(dst.w), dh = static_cast<int>(dst.h);
            // A copy is used only when the size really changes and the result is within
            // kMaxScaledCopyPixels, which bounds the memory one copy can take. Anything else is
            // drawn from the original.
            const bool scaledCopy = (dw != src.w || dh != src.h) && static_cast<long>(dw) * dh <= kMaxScaledCopyPixels;
            // A deferred original serves whole-image copies only.
            const bool wholeImage = data && src.x == 0 && src.y == 0 && src.w == data->source->getPixelsWide() &&
                                    src.h == data->source->getPixelsHigh();
            if (deferred && !(scaledCopy && wholeImage)) {
                from = texture = originalOf(data);
                if (!texture) return;
            }
            if (scaledCopy) {
                // The copy already has the drawn size, so the region becomes all of it and SDL has
                // no scaling left to do. On failure `from` stays as it was and the original is
                // scaled during the draw.
                if (SDL_Texture* copy = scaledCopyFor(data, src, dw, dh, &opaque)) {
                    from = copy;
                    region = SDL_Rect{0, 0, dw, dh};
                }
            }
            if (from == nullptr || (data && from == data->standIn)) {
                // No copy could be made: draw the original, scaled.
                from = texture = originalOf(data);
                if (!texture) return;
            }
            SDL_BlendMode mode = blend;
            // Blending fully opaque pixels at full alpha gives just those pixels, so plain copying
            // looks the same and costs less. `opaque` is known for scaled copies only; an image
            // drawn at its own size keeps its blend mode and does not replace the clear.
            if (opaque && color.a == 255 && blend == SDL_BLENDMODE_BLEND) {
                mode = SDL_BLENDMODE_NONE;
                if (color.r == 255 && color.g == 255 && color.b == 255) coverOutput(dst);
            }
            clearIfPending();
            sdl().SetTextureBlendMode(from, mode);
            sdl().SetTextureColorMod(from, color.r, color.g, color.b);
            sdl().SetTextureAlphaMod(from, color.a);
            sdl().RenderCopyF(_renderer, from, &region, &dst);
            // The modulation belongs to the texture and outlasts the draw, so it is put back to
            // neutral.
            sdl().SetTextureColorMod(from, 255, 255, 255);
            sdl().SetTextureAlphaMod(from, 255);
            if (_callLog) _callLog->push_back(SdlCall{SdlCall::Kind::Copy, from, mode, color, region, dst, false, {}, {}});
        }
        ++_stats.drawCalls;
        return;
    }
    // A batch shares one texture and one blend mode. The size is checked before adding, so while
    // batching it ends at no more than 60005 vertices: 60000 pass the check and a quad adds 4 or
    // 5.
    if (!_batching || texture != _batchTexture || blend != _batchBlend || _vertices.size() > 60000) {
        flush();
        _batchTexture = texture;
        _batchBlend = blend;
    }
    auto vertex = [&](Vec2 position, Vec2 uvPixels) {
        SDL_Vertex v;
        v.position = SDL_FPoint{position.x, position.y};
        v.color = color;
        // SDL wants texture coordinates as fractions: pixel 32 of a 128 wide texture is 0.25.
        // Plain quads pass a zero size, which must not be divided by.
        v.tex_coord = texSize.x > 0 ? SDL_FPoint{uvPixels.x / texSize.x, uvPixels.y / texSize.y} : SDL_FPoint{0, 0};
        _vertices.push_back(v);
    };
    // Indices count from the start of the batch, so a quad's own are shifted by the vertices
    // already there.
    int base = static_cast<int>(_vertices.size());
    for (int i = 0; i < 4; ++i) vertex(corners[i], uv[i]);
    if (upright || !_software) {
        for (int k : {0, 1, 2, 0, 2, 3}) _indices.push_back(base + k);
    } else {
        // The software renderer would take two triangles that form an upright
        // rectangle for a plain copy and lose a region turned or mirrored
        // against it: such quads go out as four triangles around the centre.
        vertex((corners[0] + corners[2]) * 0.5f, (uv[0] + uv[2]) * 0.5f);
        for (int k : {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}) _indices.push_back(base + k);
    }
    if (_recorder) {
        DrawRecord record{texture, blend, color, false, {}, {}, {}, {}};
        // The record must be taken before the flush below empties the buffers. Its indices are
        // counted from the quad's own first vertex: with base 8, index 10 becomes 2.
        record.vertices.assign(_vertices.begin() + base, _vertices.end());
        for (std::size_t i = _indices.size() - (upright || !_software ? 6 : 12); i < _indices.size(); ++i)
            record.indices.push_back(_indices[i] - base);
        _recorder->push_back(std::move(record));
    }
    if (!_batching) flush();
}

// Maps a rectangle in node space, y up, to pixels. The corners go bottom-left, bottom-right,
// top-right, top-left, and callers must give uv in that same order.
void SdlRenderer::quad(SDL_Texture* texture, SDL_BlendMode blend, const AffineTransform& toPixels, const Rect& dest,
                       const Vec2 uv[4], const Vec2& texSize, SDL_Color color) {
    Vec2 corners[4] = {toPixels.apply(Vec2(dest.getMinX(), dest.getMinY())),
                       toPixels.apply(Vec2(dest.getMaxX(), dest.getMinY())),
                       toPixels.apply(Vec2(dest.getMaxX(), dest.getMaxY())),
                       toPixels.apply(Vec2(dest.getMinX(), dest.getMaxY()))};
    quadCorners(texture, blend, corners, uv, texSize, color);
}

void SdlRenderer::drawSprite(const RenderItem& item) {
    auto* sprite = static_cast<Sprite*>(item.node);
    SpriteFrame* frame = sprite->getSpriteFrame();
    if (!frame) return;
    Texture2D* texture = frame->getTexture();
    SDL_Texture* native = textureFor(texture);
    if (!native) return;
    const Rect& r = frame->getRect();
    Size original = frame->getOriginalSize();
    const Vec2& offset = frame->getOffset();
    // The stored (possibly trimmed) region inside the untrimmed box, y up.
    float x0 = (original.width - r.size.width) / 2 + offset.x;
    float y0 = (original.height - r.size.height) / 2 + offset.y;
    // A flip mirrors the region's place within the untrimmed box as well as its pixels, or a
    // trimmed sprite would shift: x0 = 25 becomes 100 - 25 - 60 = 15.
    if (sprite->isFlippedX()) x0 = original.width - x0 - r.size.width;
    if (sprite->isFlippedY()) y0 = original.height - y0 - r.size.height;
    Rect dest(x0, y0, r.size.width, r.size.height);
    float u0 = 0, u1 = r.size.width, v0 = 0, v1 = r.size.height;
    if (sprite->isFlippedX()) std::swap(u0, u1);
    if (sprite->isFlippedY()) std::swap(v0, v1);
    // Bottom corners come first and v runs down, so they take v1.
    Vec2 uv[4] = {frameUV(frame, u0, v1), frameUV(frame, u1, v1), frameUV(frame, u1, v0), frameUV(frame, u0, v0)};
    Vec2 texSize(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    quad(native, SDL_BLENDMODE_BLEND, _designToPixels.concat(item.world), dest, uv, texSize,
         modulate(Color4B(255, 255, 255, 255), item.color, true, item.opacity));
}

void SdlRenderer::drawLabel(const RenderItem& item) {
    auto* label = static_cast<Label*>(item.node);
    AffineTransform toPixels = _designToPixels.concat(item.world);
    for (const Label::Quad& q : label->getQuads()) {
        // Quads of one label may use different textures, so the texture is asked for each time;
        // one that cannot be had costs only its own quad.
        SDL_Texture* native = textureFor(q.texture);
        if (!native) continue;
        const Rect& s = q.source;
        Vec2 uv[4] = {Vec2(s.getMinX(), s.getMaxY()), Vec2(s.getMaxX(), s.getMaxY()), Vec2(s.getMaxX(), s.getMinY()),
                      Vec2(s.getMinX(), s.getMinY())};
        Vec2 texSize(static_cast<float>(q.texture->getPixelsWide()), static_cast<float>(q.texture->getPixelsHigh()));
        // The quad decides whether the node's colour applies to it; the opacity applies either
        // way.
        quad(native, SDL_BLENDMODE_BLEND, toPixels, q.dest, uv, texSize, modulate(q.color, item.color, q.tinted, item.opacity));
    }
}

void SdlRenderer::drawScale9(const RenderItem& item) {
    auto* sprite = static_cast<ui::Scale9Sprite*>(item.node);
    SpriteFrame* frame = sprite->getSpriteFrame();
    if (!frame) return;
    Texture2D* texture = frame->getTexture();
    SDL_Texture* native = textureFor(texture);
    if (!native) return;
    AffineTransform toPixels = _designToPixels.concat(item.world);
    Vec2 texSize(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    SDL_Color color = modulate(Color4B(255, 255, 255, 255), item.color, true, item.opacity);
    for (const auto& slice : sprite->getSlices()) {
        // The slice's source is in the frame's upright space, v down from the top, and its
        // destination in node space, y up. frameUV takes care of frames stored turned.
        const Rect& f = slice.frameRect;
        Vec2 uv[4] = {frameUV(frame, f.getMinX(), f.getMaxY()), frameUV(frame, f.getMaxX(), f.getMaxY()),
                      frameUV(frame, f.getMaxX(), f.getMinY()), frameUV(frame, f.getMinX(), f.getMinY())};
        quad(native, SDL_BLENDMODE_BLEND, toPixels, slice.dest, uv, texSize, color);
    }
}

Texture2D* SdlRenderer::particleFallbackTexture() {
    if (_particleTexture) return _particleTexture;
    // A soft white dot for systems whose file names no texture.
    constexpr int n = 32;
    std::vector<unsigned char> pixels(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Takes the middle of each pixel to the range -1..1: x = 0 gives -0.96875 and x = 31
            // gives 0.96875, so the dot is centred.
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            // Alpha falls in a straight line from the centre to zero at a distance of 1. Pixel
            // (15, 15) is about 0.044 away and gets 243; the corners are farther than 1 and are
            // clamped to 0. The colour stays white throughout, so only the alpha shapes the dot.
            float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            unsigned char* p = &pixels[static_cast<std::size_t>((y * n + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(a * 255);
        }
    auto* texture = new Texture2D();
    texture->initWithRGBA(pixels.data(), n, n, "<particle>");
    _particleTexture = texture;
    texture->release();  // the holder's reference is the one left
    return texture;
}

// Draws each particle as a square showing the whole texture. The node's opacity scales the
// particle's alpha, but the node's colour is not used.
void SdlRenderer::drawParticles(const RenderItem& item) {
    auto* system = static_cast<ParticleSystem*>(item.node);
    int count = system->getParticleCount();
    if (count <= 0) return;
    Texture2D* texture = system->getTexture() ? system->getTexture() : particleFallbackTexture();
    SDL_Texture* native = textureFor(texture);
    if (!native) return;
    AffineTransform toPixels = _designToPixels.concat(item.world);
    float w = static_cast<float>(texture->getPixelsWide()), h = static_cast<float>(texture->getPixelsHigh());
    Vec2 texSize(w, h);
    Vec2 uv[4] = {Vec2(0, h), Vec2(w, h), Vec2(w, 0), Vec2(0, 0)};
    SDL_BlendMode blend = blendFor(system);
    const ParticleSystem::Particle* particles = system->getParticles();
    for (int i = 0; i < count; ++i) {
        const auto& p = particles[i];
        if (p.size <= 0) continue;
        Vec2 c = system->getParticlePositionInNodeSpace(p);
        float half = p.size / 2;
        Vec2 local[4] = {Vec2(-half, -half), Vec2(half, -half), Vec2(half, half), Vec2(-half, half)};
        Vec2 corners[4];
        if (p.rotation != 0) {
            // Clockwise, as node rotations are.
            float rad = -p.rotation * 3.14159265f / 180;
            float cs = std::cos(rad), sn = std::sin(rad);
            for (int k = 0; k < 4; ++k)
                corners[k] = toPixels.apply(c + Vec2(local[k].x * cs - local[k].y * sn, local[k].x * sn + local[k].y * cs));
        } else {
            for (int k = 0; k < 4; ++k) corners[k] = toPixels.apply(c + local[k]);
        }
        // Particle colours are floats that may leave 0..1, so they are clamped before the cast;
        // 0.5 becomes 127.5 + 0.5 = 128.
        auto channel = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
        SDL_Color color{channel(p.color.r), channel(p.color.g), channel(p.color.b),
                        mul(channel(p.color.a), item.opacity)};
        quadCorners(native, blend, corners, uv, texSize, color);
    }
}

void SdlRenderer::drawLayerColor(const RenderItem& item) {
    const Size& size = item.node->getContentSize();
    // A quad without a texture has no use for uv; the null texture and the zero texture size keep
    // it out of the result.
    Vec2 uv[4];
    SDL_Color color{item.color.r, item.color.g, item.color.b, item.opacity};
    quad(nullptr, SDL_BLENDMODE_BLEND, _designToPixels.concat(item.world), Rect(0, 0, size.width, size.height), uv,
         Vec2(0, 0), color);
}

void SdlRenderer::drawFade(const RenderItem& item) {
    auto* fade = static_cast<TransitionFade*>(item.node);
    // The strength of the fade comes from the transition and not from the item's displayed
    // opacity.
    Uint8 alpha = fade->getOverlayOpacity();
    if (alpha == 0) return;
    Color3B c = fade->getFadeColor();
    Size size = fade->getContentSize();
    Vec2 uv[4];
    quad(nullptr, SDL_BLENDMODE_BLEND, _designToPixels.concat(item.world), Rect(0, 0, size.width, size.height), uv,
         Vec2(0, 0), SDL_Color{c.r, c.g, c.b, alpha});
}

// ---- OffscreenRenderer ------------------------------------------------------

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(int width, int height) {
    if (width <= 0 || height <= 0) {
        logWarning("OffscreenRenderer: size %dx%d is not positive", width, height);
        return nullptr;
    }
    // This has to come before any SDL call, since the functions are there only once the library
    // has loaded.
    if (!sdl().loaded) {
        logError("OffscreenRenderer: cannot load SDL2 (%s)", sdl().error.c_str());
        return nullptr;
    }
    // RGBA32 puts the bytes in the order R, G, B, A on every platform, which pixelAt relies on.
    SDL_Surface* surface = sdl().CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        logError("OffscreenRenderer: cannot make a %dx%d surface: %s", width, height, sdl().GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = sdl().CreateSoftwareRenderer(surface);
    if (!renderer) {
        logError("OffscreenRenderer: cannot make a software renderer: %s", sdl().GetError());
        // No object owns the surface yet, so it is freed by hand here; after the constructor the
        // OffscreenRenderer frees it.
        sdl().FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(surface, renderer));
}

OffscreenRenderer::OffscreenRenderer(SDL_Surface* surface, SDL_Renderer* renderer)
    : SdlRenderer(renderer), _surface(surface), _ownedRenderer(renderer) {}

OffscreenRenderer::~OffscreenRenderer() {
    // The order matters: the textures need the live renderer, and the renderer draws into the
    // surface, so the surface goes last. The base destructor calls releaseDeviceResources once
    // more and finds no particle texture left.
    releaseDeviceResources();
    sdl().DestroyRenderer(_ownedRenderer);
    sdl().FreeSurface(_surface);
}

// Reads a pixel with y counted from the top; outside the surface it gives transparent black.
Color4B OffscreenRenderer::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return Color4B(0, 0, 0, 0);
    const auto* row = static_cast<const Uint8*>(_surface->pixels) + static_cast<std::ptrdiff_t>(y) * _surface->pitch;
    const Uint8* p = row + x * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

bool OffscreenRenderer::saveToPNG(const std::string& path) const {
    std::string why;
    if (!savePngFile(_surface, path, why)) {
        logError("OffscreenRenderer: cannot write \"%s\": %s", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

}  // namespace engine

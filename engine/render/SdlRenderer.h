#pragma once
// Draws the node tree with SDL2's 2D renderer: the common part of the
// offscreen and window backends.
//
// Every visible node in drawing order (render/RenderQueue.h) becomes
// textured quads: sprites and sprite-sheet frames (rotated and trimmed ones
// too), labels, nine-slice images, particles, colour layers and the fade of
// a transition. On an accelerated renderer they are triangles
// (SDL_RenderGeometry), and consecutive quads that share a texture, blend
// mode and clipping rectangle go out in one call. On SDL's software renderer
// upright quads are plain copies (exact pixels) and only turned ones are
// triangles.
//
// The design area is mapped onto the output through the director's view:
// with the exact-fit policy it is stretched over the whole output in both
// directions; with show-all it keeps its proportions, and the bars beside it
// stay the clear colour. Textures are uploaded once per image (kept with the Texture2D)
// and labels render their text only when it changes, so a steady frame
// decodes and uploads nothing.
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/scene/AffineTransform.h"

#include <SDL.h>

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;
class Texture2D;

class SdlRenderer : public Renderer {
public:
    struct Stats {
        int items = 0;      // nodes visited
        int quads = 0;      // rectangles drawn
        int drawCalls = 0;  // SDL_RenderGeometry calls
        int uploads = 0;    // textures uploaded this frame
        int skippedClears = 0;  // 1 when an opaque image over the whole output stood in for the clear
    };

    // Draws with `renderer` (not owned; it must outlive this object).
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears, draws the scene and presents (what the director calls).
    void render(Scene* scene) override;
    // The same with an overlay drawn over the scene.
    void render(Scene* scene, Node* overlay) override;
    // Clears and draws without presenting (the overlay, when given, on top).
    void draw(Scene* scene, Node* overlay = nullptr);
    void setClearColor(const Color4B& color) { _clearColor = color; }
    // Off: one call per quad (for measuring what batching saves).
    void setBatchingEnabled(bool on) { _batching = on; }
    const Stats& getLastFrameStats() const { return _stats; }
    SDL_Renderer* getSdlRenderer() const { return _renderer; }
    // Output size in pixels.
    Size getOutputSize() const;
    // Where a design point lands on the output (pixels, top-left origin).
    Vec2 designToPixel(const Vec2& designPoint) const;

    // The SDL texture for an engine texture, uploaded on first use.
    SDL_Texture* textureFor(Texture2D* texture);

    // What one quad asked SDL for: a plain copy (software target, upright)
    // or triangles. For measuring the cost of the node tree against plain
    // SDL calls.
    struct DrawRecord {
        SDL_Texture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_Color color{255, 255, 255, 255};
        bool copy = false;
        SDL_Rect src{0, 0, 0, 0};
        SDL_FRect dst{0, 0, 0, 0};
        std::vector<SDL_Vertex> vertices;  // triangles, when not a copy
        std::vector<int> indices;
    };
    // A node drawn over every frame, outside the scene (say, a frame-rate
    // readout), positioned in design units; retained. Null: none.
    void setOverlay(Node* node);
    Node* getOverlay() const { return _overlay.get(); }

    // Records every quad of the following frames into `out` (null: stop).
    // While it records, deferred images are drawn from their originals.
    void setRecorder(std::vector<DrawRecord>* out) { _recorder = out; }

    // One drawing call the renderer made on SDL, as made: the texture it drew
    // from (a scaled copy, say), the region, the blend mode it set. Replaying
    // them is the same SDL work with nothing of the engine around it.
    struct SdlCall {
        enum class Kind { Clear, Clip, Fill, Copy, Geometry };
        Kind kind = Kind::Copy;
        SDL_Texture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_Color color{255, 255, 255, 255};
        SDL_Rect src{0, 0, 0, 0};  // Copy: the region; Clip: the rectangle
        SDL_FRect dst{0, 0, 0, 0};
        bool clipOn = false;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    // Logs every SDL drawing call of the following frames into `out` (null:
    // stop), without changing what is drawn or how.
    void setCallLog(std::vector<SdlCall>* out) { _callLog = out; }
    // Makes the logged calls again on `renderer`, in order, with nothing else.
    static void replayCalls(SDL_Renderer* renderer, const std::vector<SdlCall>& calls);

protected:
    virtual void present() {}
    // Frees what this renderer made on the GPU side and forgets every upload;
    // owners of the SDL renderer call it before destroying that renderer.
    void releaseDeviceResources();
    // On SDL's software renderer: the pixel format of the textures, for a
    // target whose own format differs from RGBA bytes (blending between two
    // different orders takes SDL's slow general path). SDL_PIXELFORMAT_RGBA32
    // (the default) or SDL_PIXELFORMAT_BGRA32. Set before the first frame.
    void useTextureFormat(Uint32 format);

private:
    struct TextureData;
    // Scaled copies not drawn for this many frames are dropped.
    static constexpr long kScaledCopyLifetime = 300;
    // Larger regions are scaled as they are drawn.
    static constexpr long kMaxScaledCopyPixels = 4096L * 4096L;
    // Images at least this large are not uploaded whole on the software
    // renderer while every draw of them is served by a scaled copy.
    static constexpr long kDeferredOriginalPixels = 512L * 512L;
    // A deferred original decoded this often for new scaled copies is kept.
    static constexpr int kMaxDecodesForCopies = 2;
    // A copy of a region of the texture textureFor returned last at dw x dh
    // pixels, made on first use; null when it cannot be made.
    SDL_Texture* scaledCopyFor(TextureData* data, const SDL_Rect& src, int dw, int dh, bool* opaque);
    // The full-size SDL texture of an engine texture, made now if it was deferred.
    SDL_Texture* originalOf(TextureData* data);
    // The software renderer's streaming copy of an image (its pixels can be
    // read back for scaled copies); null, logged, on failure.
    SDL_Texture* uploadStreaming(Texture2D* texture);
    // Turns RGBA bytes into the software textures' format, in place.
    void toTextureFormat(void* pixels, int pitch, int w, int h) const;
    void clearIfPending();
    // An opaque drawing over dst: when it is the frame's first and covers the
    // whole output, the clear is skipped.
    void coverOutput(const SDL_FRect& dst);
    enum class Kind { NONE, SPRITE, LABEL, SCALE9, PARTICLES, LAYER_COLOR, FADE };
    Kind kindOf(Node* node);
    void updateMapping();
    void drawItem(const RenderItem& item);
    void drawSprite(const RenderItem& item);
    void drawLabel(const RenderItem& item);
    void drawScale9(const RenderItem& item);
    void drawParticles(const RenderItem& item);
    void drawLayerColor(const RenderItem& item);
    void drawFade(const RenderItem& item);
    // A rectangle of node space (y up) showing a region of a texture. uv
    // corners in texture pixels for the bottom-left, bottom-right, top-right
    // and top-left corners of the rectangle.
    void quad(SDL_Texture* texture, SDL_BlendMode blend, const AffineTransform& toPixels, const Rect& dest,
              const Vec2 uv[4], const Vec2& texSize, SDL_Color color);
    void quadCorners(SDL_Texture* texture, SDL_BlendMode blend, const Vec2 corners[4], const Vec2 uv[4],
                     const Vec2& texSize, SDL_Color color);
    void setClip(const RenderItem& item);
    void flush();
    Texture2D* particleFallbackTexture();

    SDL_Renderer* _renderer;
    std::shared_ptr<int> _token;  // textures uploaded by this renderer hold a weak copy
    RenderQueue _queue;
    Stats _stats;
    Color4B _clearColor{0, 0, 0, 255};
    bool _batching = true;
    bool _software = false;  // SDL's software renderer (offscreen, or a window without acceleration)
    Uint32 _softwareFormat = SDL_PIXELFORMAT_RGBA32;
    std::unordered_map<std::type_index, Kind> _kinds;

    // Design -> output pixels.
    AffineTransform _designToPixels;
    Vec2 _pixelScale{1, 1};
    Size _outputSize;
    // The picture's place on the output when it leaves bars beside it.
    bool _framed = false;
    SDL_Rect _frameClip{0, 0, 0, 0};
    unsigned _scaleGeneration = 0;
    long _frame = 0;
    bool _clearPending = false;
    TextureData* _lastData = nullptr;  // of the texture textureFor returned last

    // The batch being collected.
    std::vector<SDL_Vertex> _vertices;
    std::vector<int> _indices;
    SDL_Texture* _batchTexture = nullptr;
    SDL_BlendMode _batchBlend = SDL_BLENDMODE_BLEND;
    bool _clipOn = false;
    SDL_Rect _clip{0, 0, 0, 0};
    const Node* _clipParent = nullptr;  // the parent whose clipping was looked up last
    bool _clipParentHas = false;
    Rect _clipParentRect;

    RefPtr<Texture2D> _particleTexture;
    RefPtr<Node> _overlay;
    RenderQueue _overlayQueue;
    std::vector<DrawRecord>* _recorder = nullptr;
    std::vector<SdlCall>* _callLog = nullptr;
};

// Draws into a software surface: no display needed. For screenshots and
// pixel tests.
class OffscreenRenderer : public SdlRenderer {
public:
    // Null, logged, when the surface or renderer cannot be made.
    static std::unique_ptr<OffscreenRenderer> create(int width, int height);
    ~OffscreenRenderer() override;

    SDL_Surface* getSurface() const { return _surface; }
    int getWidth() const { return _surface->w; }
    int getHeight() const { return _surface->h; }
    // The pixel at (x, y), top-left origin; transparent black outside.
    Color4B pixelAt(int x, int y) const;
    // Writes the last frame as a PNG; false, logged, on failure.
    bool saveToPNG(const std::string& path) const;

private:
    OffscreenRenderer(SDL_Surface* surface, SDL_Renderer* renderer);
    SDL_Surface* _surface;
    SDL_Renderer* _ownedRenderer;
};

}  // namespace engine

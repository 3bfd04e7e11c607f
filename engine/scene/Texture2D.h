#pragma once
// An image in memory: its pixel size and the decoded surface, which the
// drawing backends turn into their own textures (kept as backend data).
//
// A texture made from an image file knows its size from the file's header
// and decodes the pixels only when a backend first asks for them; once the
// backend holds its own copy it drops the decoded one (releaseSurface), and
// the file is decoded again should another backend need it. Runs that draw
// nothing never decode an image.
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <memory>
#include <string>

struct SDL_Surface;

namespace engine {

class Texture2D : public Ref {
public:
    // What a drawing backend keeps with the texture (say, a GPU copy);
    // destroyed with it.
    struct BackendData {
        virtual ~BackendData() = default;
    };

    Texture2D();
    ~Texture2D() override;

    // Takes ownership of a surface (converted to 32-bit RGBA).
    bool initWithSurface(SDL_Surface* surface, const std::string& path = "");
    // Copies width*height RGBA8888 pixels, rows from the top.
    bool initWithRGBA(const unsigned char* pixels, int width, int height, const std::string& path = "");
    // An image file (PNG, JPEG, or anything SDL2_image reads). PNG and JPEG
    // files are only measured here and decoded on first use; other files are
    // decoded now. False, logged, when the file cannot be read.
    bool initWithFile(const std::string& path);

    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    // Size in design units (one unit per pixel).
    Size getContentSize() const { return Size(static_cast<float>(_width), static_cast<float>(_height)); }
    const std::string& getPath() const { return _path; }
    // The RGBA surface (decoding the file when it has not been yet), or null.
    // Backends read it; game code never does.
    SDL_Surface* getSurface() const;
    // True while decoded pixels are held.
    bool hasSurface() const { return _surface != nullptr; }
    // Writes the RGBA pixels (rows from the top, `pitch` bytes apart) into
    // memory the caller owns: a PNG file not decoded yet is decoded straight
    // there, so the pixels are never held twice. False, logged, on failure.
    bool copyPixelsTo(void* pixels, int pitch) const;
    // Decodes a PNG file not decoded yet band by band: `band` gets RGBA rows
    // [first, first + count), `pitch` bytes apart, in order. False (nothing
    // delivered) when the file is no PNG that can be read so (interlaced,
    // say): then use getSurface. A file that fails part way is not tried
    // again (getSurface gives null).
    template <class Band>
    bool decodeInBands(int rowsPerBand, Band&& band) const {
        return decodeBands(rowsPerBand, &band, [](void* b, const unsigned char* rows, int first, int count, int pitch) {
            return (*static_cast<Band*>(b))(rows, first, count, pitch);
        });
    }
    // Drops the decoded pixels when they can be decoded again from the file
    // (a backend calls it once it holds its own copy).
    void releaseSurface();
    // True when the pixels can be decoded again from the file at any time.
    bool canDecodeAgain() const { return _fromFile && !_decodeFailed; }

    void setBackendData(std::unique_ptr<BackendData> data) { _backendData = std::move(data); }
    BackendData* getBackendData() const { return _backendData.get(); }

    // The pixel size in an image file's header (PNG and JPEG); false for
    // other files or a header that does not parse.
    static bool readImageSize(const std::string& path, int& width, int& height);

private:
    bool decodeFile() const;
    bool decodeBands(int rowsPerBand, void* context,
                     bool (*band)(void*, const unsigned char*, int, int, int)) const;

    mutable SDL_Surface* _surface = nullptr;
    int _width = 0, _height = 0;
    std::string _path;
    bool _fromFile = false;          // the pixels can be decoded again from _path
    mutable bool _decodeFailed = false;
    std::unique_ptr<BackendData> _backendData;
};

}  // namespace engine

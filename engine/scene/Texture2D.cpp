/*
 * Loads an image's pixel size and produces its RGBA pixels on demand. Loading from a file tries
 * the header first and falls back to a full decode, which also supplies the size. Afterwards three
 * flags steer the readers: a held surface is used as it is, a file-backed texture without one is
 * decoded, and a recorded failure stops further attempts. The copying and band readers use libpng
 * directly and leave no surface behind when they succeed. Since these readers are const, the
 * surface and the failure flag are mutable and can change during a read.
 */
#include "engine/scene/Texture2D.h"

#include "engine/base/Log.h"
#include "engine/platform/ImageFiles.h"
#include "engine/platform/SdlLibrary.h"

#include <png.h>

#include <cstdio>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Consumes its argument: the caller gets back either the same surface or a converted one, and the
// input is already freed when conversion fails. Null passes straight through.
SDL_Surface* toRGBA(SDL_Surface* surface, const std::string& path) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    SDL_Surface* rgba = sdl().ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    sdl().FreeSurface(surface);
    if (!rgba) logError("Texture2D: cannot convert \"%s\": %s", path.c_str(), sdl().GetError());
    return rgba;
}

// Joins bytes most significant first, the order PNG and JPEG use, whatever the machine's own
// order: 0x01 0x2C gives 300.
unsigned be16(const unsigned char* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }
unsigned be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }

}  // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    // Resetting here destroys the backend's data while the surface still exists; left to member
    // destruction, it would go only after this body had freed the surface.
    _backendData.reset();
    if (_surface) sdl().FreeSurface(_surface);
}

bool Texture2D::initWithSurface(SDL_Surface* surface, const std::string& path) {
    if (!surface) return false;
    SDL_Surface* rgba = toRGBA(surface, path);
    if (!rgba) return false;
    // The old surface is dropped only once the new one is ready, so a failed conversion leaves the
    // texture as it was.
    if (_surface) sdl().FreeSurface(_surface);
    _surface = rgba;
    _width = rgba->w;
    _height = rgba->h;
    _path = path;
    // These pixels have no file to come back from, so releaseSurface must keep them.
    _fromFile = false;
    return true;
}

bool Texture2D::initWithRGBA(const unsigned char* pixels, int width, int height, const std::string& path) {
    if (!pixels || width <= 0 || height <= 0) return false;
    if (!sdl().loaded) {
        logError("Texture2D: cannot make a %dx%d surface: cannot load SDL2 (%s)", width, height, sdl().error.c_str());
        return false;
    }
    SDL_Surface* surface = sdl().CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        logError("Texture2D: cannot make a %dx%d surface: %s", width, height, sdl().GetError());
        return false;
    }
    auto* dst = static_cast<unsigned char*>(surface->pixels);
    // Copies row by row because SDL may pad its rows: the source is tightly packed at width * 4
    // bytes, while the surface advances by its own pitch.
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * surface->pitch, pixels + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    return initWithSurface(surface, path);
}

bool Texture2D::initWithFile(const std::string& path) {
    if (_surface) sdl().FreeSurface(_surface);
    _surface = nullptr;
    _path = path;
    _fromFile = true;
    _decodeFailed = false;
    int w = 0, h = 0;
    // Success here means only that the header parsed; damaged pixel data shows up at the first
    // decode.
    if (readImageSize(path, w, h)) {
        _width = w;
        _height = h;
        return true;
    }
    if (!decodeFile()) return false;
    _width = _surface->w;
    _height = _surface->h;
    return true;
}

bool Texture2D::decodeFile() const {
    std::string why;
    SDL_Surface* decoded = loadImageFile(_path, why);
    if (!decoded) {
        logWarning("Texture2D: cannot decode \"%s\": %s", _path.c_str(), why.c_str());
        _decodeFailed = true;
        return false;
    }
    _surface = toRGBA(decoded, _path);
    if (!_surface) {
        _decodeFailed = true;
        return false;
    }
    // A size already taken from the header has been handed out to callers, so a decode that
    // disagrees is refused. With a width of 0 there is nothing to compare.
    if (_width && (_surface->w != _width || _surface->h != _height)) {
        logWarning("Texture2D: \"%s\" decodes to %dx%d, its header says %dx%d", _path.c_str(), _surface->w, _surface->h,
            _width, _height);
        sdl().FreeSurface(_surface);
        _surface = nullptr;
        _decodeFailed = true;
        return false;
    }
    return true;
}

SDL_Surface* Texture2D::getSurface() const {
    if (!_surface && _fromFile && !_decodeFailed) decodeFile();
    return _surface;
}

bool Texture2D::copyPixelsTo(void* pixels, int pitch) const {
    if (!_surface && _fromFile && !_decodeFailed) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, _path.c_str())) {
            image.format = PNG_FORMAT_RGBA;
            // The size is checked before reading because the caller sized its memory from the
            // texture's width and height.
            if (static_cast<int>(image.width) == _width && static_cast<int>(image.height) == _height &&
                png_image_finish_read(&image, nullptr, pixels, pitch, nullptr))
                return true;
            // Releases libpng's state when the size differs and the read was never finished. Rows
            // a failed read has already written are overwritten by the copy below.
            png_image_free(&image);
        }
        // Not a PNG libpng reads: decode it the usual way below.
    }
    SDL_Surface* surface = getSurface();
    if (!surface) return false;
    for (int y = 0; y < _height; ++y)
        std::memcpy(static_cast<unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                    static_cast<const unsigned char*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    static_cast<std::size_t>(_width) * 4);
    return true;
}

bool Texture2D::decodeBands(int rowsPerBand, void* context,
                            bool (*band)(void*, const unsigned char*, int, int, int)) const {
    if (_surface || !_fromFile || _decodeFailed || rowsPerBand <= 0) return false;
    std::FILE* f = std::fopen(_path.c_str(), "rb");
    if (!f) return false;
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, f) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(f);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(f);
        return false;
    }
    std::vector<unsigned char> rows;
    // Both flags change between setjmp and a possible longjmp, so they must be volatile to keep
    // their values. The row buffer is declared before setjmp so that an error jump does not skip
    // its destructor.
    volatile bool delivered = false;
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        // The signature check has already consumed these 8 bytes, so libpng must not expect them
        // again.
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        const int w = static_cast<int>(png_get_image_width(png, info));
        const int h = static_cast<int>(png_get_image_height(png, info));
        if (w == _width && h == _height && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
            // Any PNG as 8-bit RGBA.
            png_set_expand(png);
            png_set_strip_16(png);
            png_set_gray_to_rgb(png);
            // Adds opaque alpha only to images that have none; existing alpha stays.
            png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
            png_read_update_info(png, info);
            // The buffer holds 4 bytes per pixel, so rows of another size must not be read into
            // it.
            if (png_get_rowbytes(png, info) == static_cast<png_size_t>(w) * 4) {
                const int pitch = w * 4;
                rows.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(rowsPerBand));
                ok = true;
                for (int first = 0; first < h && ok; first += rowsPerBand) {
                    // The last band may be short: 10 rows in bands of 4 arrive as 4, 4 and 2.
                    const int count = std::min(rowsPerBand, h - first);
                    for (int r = 0; r < count; ++r) png_read_row(png, rows.data() + static_cast<std::size_t>(r) * pitch, nullptr);
                    delivered = true;
                    ok = band(context, rows.data(), first, count, pitch);
                }
            }
        }
    } else {
        ok = false;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    // Before the first band goes out, a failure leaves the flag alone, so getSurface can still
    // try. After that, a libpng error or a false from the callback marks the file as failed.
    if (!ok && delivered) {
        logWarning("Texture2D: cannot decode \"%s\"", _path.c_str());
        _decodeFailed = true;
    }
    return ok;
}

void Texture2D::releaseSurface() {
    if (!_fromFile || !_surface) return;
    sdl().FreeSurface(_surface);
    _surface = nullptr;
}

bool Texture2D::readImageSize(const std::string& path, int& width, int& height) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[24];
    bool ok = false;
    std::size_t got = std::fread(head, 1, sizeof head, f);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes cover the signature (0-7), chunk length (8-11), "IHDR" (12-15), width (16-19)
    // and height (20-23).
    if (got == sizeof head && std::memcmp(head, png, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        unsigned w = be32(head + 16), h = be32(head + 20);
        if (w > 0 && h > 0 && w <= 65535 && h <= 65535) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            ok = true;
        }
    } else if (got >= 4 && head[0] == 0xff && head[1] == 0xd8) {
        // JPEG: walk the marker segments to the first start-of-frame.
        long pos = 2;
        unsigned char seg[9];
        while (std::fseek(f, pos, SEEK_SET) == 0 && std::fread(seg, 1, 4, f) == 4) {
            if (seg[0] != 0xff) break;
            unsigned marker = seg[1];
            if (marker == 0xff) {  // fill byte
                ++pos;
                continue;
            }
            unsigned length = be16(seg + 2);
            if (length < 2) break;
            // C4, C8 and CC lie within the frame marker range but carry no frame header, so they
            // are skipped like other segments.
            bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (sof) {
                // The five bytes are sample precision, height, then width, so height comes first,
                // at offset 5.
                if (std::fread(seg + 4, 1, 5, f) != 5) break;
                unsigned h = be16(seg + 5), w = be16(seg + 7);
                if (w > 0 && h > 0) {
                    width = static_cast<int>(w);
                    height = static_cast<int>(h);
                    ok = true;
                }
                break;
            }
            if (marker == 0xd9 || marker == 0xda) break;  // end of image, or scan data before any frame
            // The length counts its own two bytes but not the marker's: a segment at 2 with length
            // 16 puts the next at 20.
            pos += 2 + static_cast<long>(length);
        }
    }
    std::fclose(f);
    return ok;
}

}  // namespace engine

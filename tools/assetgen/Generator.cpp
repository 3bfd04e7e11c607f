/*
 * Produces a whole asset folder in one run, from the list that assetList() gives. generateAssets
 * makes the folder, starts SDL_image and locates the fonts, then paints pictures on a pool of
 * threads. Once the threads are joined, the calling thread alone packs the sprite frames into a
 * sheet and writes the sheet, fonts, particle files and sounds in that order. Output goes to a
 * ".tmp" name first and is renamed into place. The first failure met ends the run with a message
 * in error, and files finished by then stay on disk.
 */
#include "tools/assetgen/Generator.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/assetgen/AssetList.h"
#include "tools/assetgen/BitmapFont.h"
#include "tools/assetgen/Painters.h"
#include "tools/assetgen/Particles.h"
#include "tools/assetgen/Sound.h"
#include "tools/assetgen/SpriteSheet.h"
#include "tools/assetgen/Text.h"

namespace assetgen {

// Creates each missing parent in turn: for "a/b" the loop calls mkdir on "a" at the slash, then on
// "a/b" at the end. The loop runs one step past the last character so that the final part is made
// too. With a leading slash the path is still empty at the first step, and mkdir is skipped.
bool makeDirs(const std::string& dir, std::string& error) {
    std::string path;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!path.empty() && mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
                error = "cannot create folder " + path + ": " + std::strerror(errno);
                return false;
            }
        }
        if (i < dir.size()) path += dir[i];
    }
    // EEXIST is accepted above even if the existing name is a plain file, so this check is what
    // proves the result is a folder. An empty dir also fails here.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = dir + " is not a folder";
        return false;
    }
    return true;
}

// The temporary file sits beside the target, so the rename stays within one folder and replaces an
// old file in one step. A failed write leaves the previous file as it was.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so a full disk may only show up now; the stream has
        // to be tested after this, not before.
        out.close();
        if (!out) {
            error = "cannot write " + tmp + ": " + std::strerror(errno);
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// An empty file counts as success with empty bytes, since only the opening of the file is tested.
bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

namespace {

// The length test must come first: with a name shorter than the suffix, the unsigned subtraction
// would wrap round. The match is case-sensitive.
bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Saves a canvas as PNG or JPEG (by the name's extension), through a temporary file.
bool saveImage(const Canvas& c, const std::string& path, std::string& error) {
    SDL_Surface* s = c.toSurface();
    if (!s) {
        error = std::string("cannot make a surface: ") + SDL_GetError();
        return false;
    }
    std::string tmp = path + ".tmp";
    int rc;
    // The format is chosen from path, because tmp ends in ".tmp". JPEG has no alpha channel, so
    // the pixels are converted to plain RGB first; a failed conversion becomes rc -1 and takes the
    // common error path.
    if (endsWith(path, ".jpg") || endsWith(path, ".jpeg")) {
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
        rc = rgb ? IMG_SaveJPG(rgb, tmp.c_str(), 90) : -1;
        if (rgb) SDL_FreeSurface(rgb);
    } else {
        rc = IMG_SavePNG(s, tmp.c_str());
    }
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = "cannot write " + path + ": " + IMG_GetError();
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + tmp + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    std::string bytes;
    if (!readFile(from, bytes)) {
        error = "cannot read " + from;
        return false;
    }
    return writeFileAtomically(to, bytes, error);
}

TextStyle bitmapFontStyle(const Asset& a) {
    TextStyle st;
    // For a bitmap font the asset's width field holds the text size.
    st.size = a.width;
    if (a.art == Art::FontOutlined) {
        st.face = Face::SansCondensed;
        st.outline = 3;
        st.outlineColour = rgb(0, 0, 0);
    } else {
        st.face = Face::Cartoon;
        st.outline = 2;
        st.outlineColour = rgb(20, 20, 40);
        st.shadow = 3;
        st.shadowColour = rgb(0, 0, 0, 150);
    }
    return st;
}

// Library set-up for one run, undone on every way out.
struct Libraries {
    // The mask of image formats that IMG_Init reports as ready; generateAssets tests its PNG bit.
    int img = 0;
    Libraries() { img = IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    ~Libraries() {
        Fonts::get().closeAll();
        IMG_Quit();
    }
};

}  // namespace

bool generateAssets(const std::string& outDir, const std::function<void(const std::string&)>& progress,
                    GenerateReport& report, std::string& error) {
    auto t0 = std::chrono::steady_clock::now();
    report = {};
    if (!makeDirs(outDir, error)) return false;
    Libraries libs;
    if (!(libs.img & IMG_INIT_PNG)) {
        error = std::string("SDL_image cannot write PNG: ") + IMG_GetError();
        return false;
    }
    if (!Fonts::get().locate(error)) return false;
    const std::string dir = outDir + "/";
    // Only the calling thread uses this, never the workers, so the progress callback needs no
    // locking. An empty callback is allowed.
    auto say = [&](const std::string& s) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%6.2f s] ", ms / 1000);
        if (progress) progress(stamp + s);
    };

    // Every picture is painted by a pool of threads; sheet frames are collected
    // in list order so the sheet comes out the same on every run.
    struct Job {
        // Points into the list from assetList(), which must therefore outlive the jobs.
        const Asset* asset;
        int n;             // animation frame number, or -1
        std::string name;  // frame name or file name
        Canvas result;
        std::string error;
    };
    std::vector<Job> jobs;
    // Animation ranges include both ends: first 1 and last 3 give three jobs. The worker tells a
    // still from an animation by the sign of n, so frame numbers must not be negative.
    for (const Asset& a : assetList()) {
        if (a.kind == Kind::Frame || a.kind == Kind::Image) jobs.push_back({&a, -1, a.name, {}, {}});
        if (a.kind == Kind::Animation)
            for (int n = a.first; n <= a.last; ++n) jobs.push_back({&a, n, animationFrameName(a, n), {}, {}});
    }
    say("drawing " + std::to_string(jobs.size()) + " images and sprite frames");
    // Largest pictures first, so no thread is left with a big one at the end.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted instead of the jobs, which stay in list order for the sheet. Areas of
    // 100, 400 and 100 give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return jobs[x].asset->width * jobs[x].asset->height > jobs[y].asset->width * jobs[y].asset->height;
    });
    // Each fetch of the counter hands out a different index, so a job belongs to one worker and
    // its result and error need no lock. The jobs vector must not grow while threads run, or their
    // references would dangle.
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        for (size_t k = next++; k < order.size(); k = next++) {
            Job& j = jobs[order[k]];
            const Asset& a = *j.asset;
            Canvas c = j.n >= 0 ? paintAnimationFrame(a, j.n) : paintAsset(a);
            bool file = a.kind == Kind::Image || (a.flags & AlsoFile);
            // A failed save ends only this job; the others carry on, and the message is picked up
            // after the join. Frames flagged AlsoFile are both saved here and kept for the sheet.
            if (file && !saveImage(c, dir + a.name, j.error)) continue;
            if (a.kind != Kind::Image) j.result = std::move(c);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound: 0 gives
    // 1 thread, 16 gives 8.
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    SpriteSheet sheet;
    // Walking in list order also makes the reported error the first failing job in the list,
    // whichever thread failed first.
    for (Job& j : jobs) {
        if (!j.error.empty()) {
            error = j.error;
            return false;
        }
        if (j.asset->kind == Kind::Image) {
            ++report.images;
            continue;
        }
        sheet.add(j.name, j.result, storedRotated(*j.asset, j.n), !(j.asset->flags & NoTrim));
        ++report.frames;
        // Drops the frame's pixels as soon as the sheet has been given them, so add must not rely
        // on this canvas afterwards.
        j.result = Canvas();
    }
    say("wrote " + std::to_string(report.images) + " images; packing " + std::to_string(report.frames) +
        " sprite frames");

    if (!sheet.pack(4096, error)) return false;
    report.sheetWidth = sheet.texture().width();
    report.sheetHeight = sheet.texture().height();
    // The texture goes first, so if saving it fails the plist in the folder is not touched.
    if (!saveImage(sheet.texture(), dir + kSheetTexture, error)) return false;
    if (!writeFileAtomically(dir + kSheetName, sheet.plist(kSheetTexture), error)) return false;
    say(std::string("wrote ") + kSheetName + " and " + kSheetTexture + " (" + std::to_string(report.sheetWidth) +
        " by " + std::to_string(report.sheetHeight) + ")");

    for (const Asset& a : assetList()) {
        switch (a.kind) {
        case Kind::BitmapFont: {
            std::string page = fontPageName(a.name);
            // Cuts the extension: "big.fnt" becomes "big", and a name without a dot is kept whole.
            std::string face = a.name.substr(0, a.name.rfind('.'));
            BitmapFontResult f = makeBitmapFont(face, page, bitmapFontStyle(a));
            if (f.page.empty()) {
                error = "cannot draw the bitmap font " + a.name;
                return false;
            }
            if (!saveImage(f.page, dir + page, error)) return false;
            if (!writeFileAtomically(dir + a.name, f.fnt, error)) return false;
            ++report.fonts;
            break;
        }
        case Kind::TrueTypeFont: {
            Face face = a.art == Art::FontCartoon ? Face::Cartoon : Face::Sans;
            if (!copyFile(Fonts::get().pathFor(face), dir + a.name, error)) return false;
            ++report.fonts;
            break;
        }
        case Kind::Particle:
            if (!writeFileAtomically(dir + a.name, particlePlist(a), error)) return false;
            ++report.particles;
            break;
        default:
            break;
        }
    }
    say("wrote " + std::to_string(report.fonts) + " fonts and " + std::to_string(report.particles) +
        " particle files");

    // An empty sample list means that synthesise has nothing for this asset, and it stops the run
    // instead of writing a silent file.
    for (const Asset& a : assetList()) {
        if (a.kind != Kind::Music && a.kind != Kind::Effect) continue;
        std::vector<float> samples = synthesise(a);
        if (samples.empty()) {
            error = "no sound recipe for " + a.name;
            return false;
        }
        if (!writeFileAtomically(dir + soundFileName(a.name), wavFile(samples), error)) return false;
        ++report.sounds;
    }
    say("wrote " + std::to_string(report.sounds) + " sounds");
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

}  // namespace assetgen

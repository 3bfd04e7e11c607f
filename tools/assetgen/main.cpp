// assetgen: draws the placeholder art, fonts, particle files and sounds of the
// game into one folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/assetgen/AssetList.h"
#include "tools/assetgen/Generator.h"

namespace {

// Reads the whole command line first, then either lists names or runs the generator, followed by
// the previews if a folder was given for them. No asset is generated until every option has been
// accepted, so a mistyped option ends the run before any output. The exit status is 0 on success,
// 2 for a bad command line and 1 when generating or previewing fails.
void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: assetgen [--out DIR] [--preview DIR] [--list] [--quiet] [--help]\n"
                 "\n"
                 "Draws the game's placeholder assets: images, the sprite sheet and its frame\n"
                 "list, bitmap and TrueType fonts, particle files and sounds.\n"
                 "\n"
                 "  --out DIR      folder to write into, created when missing (default: assets)\n"
                 "  --preview DIR  also write preview pictures of the result into DIR: every\n"
                 "                 sprite frame rebuilt from the sheet, the fonts, and mock-ups\n"
                 "                 of the battlefield and title screens\n"
                 "  --list         print every file and sprite-frame name, write nothing\n"
                 "  --quiet        no progress lines\n"
                 "  --help         this text\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "assets", preview;
    bool list = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Consumes the next argument as the folder and moves i past it, so the loop does not read
        // it as an option: in "--out art --quiet", i goes from 1 to 2 and the loop resumes at 3. A
        // missing or empty folder leaves the target unchanged.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "assetgen: %s needs a folder\n", arg.c_str());
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--out") {
            if (!value(out)) return 2;
        } else if (arg == "--preview") {
            if (!value(preview)) return 2;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "assetgen: unknown option %s\n\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    // Listing takes precedence over --out and --preview, which have no effect here.
    if (list) {
        for (const auto& f : assetgen::generatedFiles()) std::printf("file  %s\n", f.c_str());
        for (const auto& f : assetgen::frameNames()) std::printf("frame %s\n", f.c_str());
        return 0;
    }
    auto progress = [quiet](const std::string& line) {
        if (!quiet) std::printf("assetgen: %s\n", line.c_str());
        // Flushed per line so that progress shows at once even when stdout is a pipe.
        std::fflush(stdout);
    };
    assetgen::GenerateReport report;
    std::string error;
    if (!assetgen::generateAssets(out, progress, report, error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    // The cast drops fractions: 1.2345 seconds prints as 1234 ms.
    progress("done in " + std::to_string(static_cast<int>(report.seconds * 1000)) + " ms: " + out);
    if (!preview.empty()) {
        // Runs after generation because it is given the finished output folder; a failure here
        // returns 1 although the assets were generated.
        if (!assetgen::writePreviews(out, preview, error)) {
            std::fprintf(stderr, "assetgen: preview: %s\n", error.c_str());
            return 1;
        }
        progress("previews written to " + preview);
    }
    return 0;
}

// Walks the asset list and writes every asset into one folder.
#pragma once

#include <functional>
#include <string>

namespace assetgen {

struct GenerateReport {
    int images = 0, frames = 0, fonts = 0, particles = 0, sounds = 0;
    int sheetWidth = 0, sheetHeight = 0;
    double seconds = 0;
};

// Writes everything into outDir (created when missing). progress gets one line
// per step. Returns false with a message on the first failure; files already
// written stay in place, each written whole or not at all.
bool generateAssets(const std::string& outDir, const std::function<void(const std::string&)>& progress,
                    GenerateReport& report, std::string& error);

// Writes preview pictures of the generated folder into previewDir: every
// sprite frame rebuilt from the sheet, the bitmap fonts, and mock-ups of the
// battlefield and title screen at design size.
bool writePreviews(const std::string& assetDir, const std::string& previewDir, std::string& error);

// Shared file helpers.
bool makeDirs(const std::string& dir, std::string& error);
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
bool readFile(const std::string& path, std::string& bytes);

}  // namespace assetgen

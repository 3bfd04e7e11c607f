// The engine's text metrics against SDL_ttf's TTF_SizeUTF8 on the same
// strings, each measured alone (its own benchmark, glyphs already met in
// both): the scores a kill shows ("0".."9999" in the HUD's font at 40) and the
// game's texts, each in the font and size it is shown in. Beside them the
// labels' remembered widths (what a kill pays for a text measured before) and
// the cost of opening a font in each.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/LabelFonts.h"
#include "engine/scene/TextMetrics.h"

namespace {

std::string assetFont(const std::string& name) {
    if (name == "DejaVuSans.ttf") return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return ZK_BINARY_DIR "/assets/" + name;
}

std::shared_ptr<const std::vector<unsigned char>> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
}

// A text with the font and size it is measured in.
struct Sample {
    std::string font;
    int size = 0;
    std::string text;
};

std::vector<Sample> scores() {
    std::vector<Sample> samples;
    for (int n = 0; n < 10000; ++n) samples.push_back({"TOONISH.ttf", 40, std::to_string(n)});
    return samples;
}

std::vector<Sample> gameTexts() {
    std::vector<Sample> samples;
    std::ifstream in(ZK_SOURCE_DIR "/tests/engine/scene/label-texts.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Sample s;
        std::string size;
        std::getline(fields, s.font, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, s.text);
        s.size = std::stoi(size);
        samples.push_back(s);
    }
    return samples;
}

// Both measurers' fonts for every font and size a sample set needs.
struct Fonts {
    std::map<std::pair<std::string, int>, std::unique_ptr<engine::TextMetrics>> mine;
    std::map<std::pair<std::string, int>, TTF_Font*> ttf;
    explicit Fonts(const std::vector<Sample>& samples) {
        if (!TTF_WasInit()) TTF_Init();
        for (const Sample& s : samples) {
            auto key = std::make_pair(s.font, s.size);
            if (mine.count(key)) continue;
            std::string error;
            mine[key] = engine::TextMetrics::open(fileBytes(assetFont(s.font)), s.size, &error);
            ttf[key] = TTF_OpenFont(assetFont(s.font).c_str(), s.size);
        }
    }
    ~Fonts() {
        for (auto& [key, font] : ttf)
            if (font) TTF_CloseFont(font);
    }
    bool ok() const {
        for (auto& [key, font] : ttf)
            if (!font || !mine.at(key)) return false;
        return true;
    }
};

// Each sample as a pointer to its font, so that a loop does no look-up.
template <class Font>
std::vector<std::pair<Font*, const std::string*>> bind(const std::vector<Sample>& samples,
                                                        const std::map<std::pair<std::string, int>, Font*>& fonts) {
    std::vector<std::pair<Font*, const std::string*>> out;
    for (const Sample& s : samples) out.push_back({fonts.at({s.font, s.size}), &s.text});
    return out;
}

template <class Sampler>
void measureWithTextMetrics(benchmark::State& state, Sampler make) {
    const std::vector<Sample> samples = make();
    Fonts fonts(samples);
    if (!fonts.ok()) return state.SkipWithError("a font does not open");
    std::map<std::pair<std::string, int>, engine::TextMetrics*> raw;
    for (auto& [key, font] : fonts.mine) raw[key] = font.get();
    const auto work = bind(samples, raw);
    for (const auto& [font, text] : work) benchmark::DoNotOptimize(font->measure(*text));  // every glyph met once
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [font, text] = work[i];
        benchmark::DoNotOptimize(font->measure(*text));
        if (++i == work.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Sampler>
void measureWithSdlTtf(benchmark::State& state, Sampler make) {
    const std::vector<Sample> samples = make();
    Fonts fonts(samples);
    if (!fonts.ok()) return state.SkipWithError("a font does not open");
    const auto work = bind(samples, fonts.ttf);
    int w = 0, h = 0;
    for (const auto& [font, text] : work) TTF_SizeUTF8(font, text->c_str(), &w, &h);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [font, text] = work[i];
        benchmark::DoNotOptimize(TTF_SizeUTF8(font, text->c_str(), &w, &h));
        benchmark::DoNotOptimize(w);
        if (++i == work.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TextMetricsScores(benchmark::State& state) { measureWithTextMetrics(state, scores); }
void BM_TtfSizeUtf8Scores(benchmark::State& state) { measureWithSdlTtf(state, scores); }
void BM_TextMetricsGameTexts(benchmark::State& state) { measureWithTextMetrics(state, gameTexts); }
void BM_TtfSizeUtf8GameTexts(benchmark::State& state) { measureWithSdlTtf(state, gameTexts); }
BENCHMARK(BM_TextMetricsScores);
BENCHMARK(BM_TtfSizeUtf8Scores);
BENCHMARK(BM_TextMetricsGameTexts);
BENCHMARK(BM_TtfSizeUtf8GameTexts);

// What a kill's "ARGH!" and a score cost a label after their first time: the
// width remembered per font and text.
void BM_LabelRememberedWidth(benchmark::State& state) {
    auto font = engine::labelfonts::ttfFont(assetFont("TOONISH.ttf"), 50);
    if (!font) return state.SkipWithError("the font does not open");
    const std::string texts[] = {"ARGH!", "1234", "57", "ARGH!"};
    for (const std::string& t : texts) engine::labelfonts::ttfTextWidth(font.get(), t);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::labelfonts::ttfTextWidth(font.get(), texts[i]));
        i = (i + 1) & 3;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LabelRememberedWidth);

// Opening a font at a size from bytes in memory, as labels do: FreeType face,
// size and shaper for the metrics; SDL_ttf's own for comparison.
void BM_TextMetricsOpen(benchmark::State& state) {
    const auto bytes = fileBytes(assetFont("TOONISH.ttf"));
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(engine::TextMetrics::open(bytes, 50, &error));
}
void BM_TtfOpenFontRW(benchmark::State& state) {
    const auto bytes = fileBytes(assetFont("TOONISH.ttf"));
    if (!TTF_WasInit()) TTF_Init();
    for (auto _ : state) {
        TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, 50);
        benchmark::DoNotOptimize(font);
        if (font) TTF_CloseFont(font);
    }
}
BENCHMARK(BM_TextMetricsOpen);
BENCHMARK(BM_TtfOpenFontRW);

}  // namespace

BENCHMARK_MAIN();

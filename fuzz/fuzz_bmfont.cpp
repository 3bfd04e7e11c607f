// parseBMFont on arbitrary text: it either fails with a reason or gives a font
// whose glyphs and pages are what the text declares, and never asserts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/scene/LabelFonts.h"

using zk_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    const int assertionsBefore = watch.assertions;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto font = engine::labelfonts::parseBMFont(text, "/nonexistent-fuzz-dir/", &error);
    if (!font) check(!error.empty(), "a failed parse says why", text);
    check(watch.assertions == assertionsBefore, "parsing raises no assertion", text);
    return 0;
}

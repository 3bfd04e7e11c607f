// A particle file's dictionary from arbitrary bytes: the particle system takes
// it (or refuses it) and simulates a second of it without a fault or an
// assertion. Its texture name, if any, is looked up in an empty folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/PropertyList.h"

using zk_fuzz::check;

namespace {
// The system as a particle file makes it, without the node factory.
struct FuzzedParticles : engine::ParticleSystem {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    const int assertionsBefore = watch.assertions;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const engine::Value root = engine::PropertyList::parse(text);
    if (root.getType() != engine::Value::Type::MAP) return 0;
    engine::ValueMap dict = root.asValueMap();
    // Images are not under test: a name would make the cache read files.
    dict.erase("textureFileName");
    auto* system = new FuzzedParticles();
    if (system->initWithDictionary(dict, "/nonexistent-fuzz-dir/")) {
        for (int i = 0; i < 10; ++i) system->update(0.1f);
    }
    system->release();
    check(watch.assertions == assertionsBefore, "a particle file raises no assertion", text);
    return 0;
}

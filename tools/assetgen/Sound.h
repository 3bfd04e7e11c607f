// Synthesised sounds: 16-bit mono PCM WAV files, effects and music loops.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/AssetList.h"

namespace assetgen {

constexpr int kSampleRate = 44100;

// Samples in -1..1 for the sound recipe of the entry.
std::vector<float> synthesise(const Asset& a);
// A complete WAV file (RIFF, PCM, 16-bit, mono) for the samples.
std::string wavFile(const std::vector<float>& samples, int sampleRate = kSampleRate);

}  // namespace assetgen

// Particle-system property lists in the common emitter format (gravity or
// radius emitters, colours and sizes with variances, blend functions).
#pragma once

#include <string>

#include "tools/assetgen/AssetList.h"

namespace assetgen {

// The property list for a particle entry; its texture is the entry's label.
std::string particlePlist(const Asset& a);

}  // namespace assetgen

#pragma once
// The fractional part of a float, as std::fmod(x, 1.0f) gives it, without the
// library call on the common range. For 0 <= x < 2^23 (and -0) the integer
// part converts exactly and x minus it is exact, with fmod's sign: the same
// bits. Other values (negative, huge, NaN) take std::fmod itself.
#include <cmath>

namespace engine::detail {

inline float fractionOf(float x) {
    if (x >= 0.0f && x < 8388608.0f) return x - static_cast<float>(static_cast<int>(x));
    return std::fmod(x, 1.0f);
}

}  // namespace engine::detail

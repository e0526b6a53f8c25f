#pragma once
// The game's one seeded random generator. Its draws are our own arithmetic on
// a standard engine, so a seed gives the same sequence on every machine.

#include "platform/math/Math.h"

#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}

    void Seed(std::uint32_t seed) { engine_.seed(seed); }

    /// Uniform float in the closed range [lo, hi].
    float Range(float lo, float hi);
    /// Uniform integer in [lo, hi): the upper end is excluded. Returns lo when
    /// the range is empty (hi <= lo).
    int Range(int lo, int hi);
    /// A uniformly distributed direction of length 1.
    Vec3 OnUnitSphere();
    /// Uniform float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }
    std::mt19937 engine_;
};

} // namespace platform

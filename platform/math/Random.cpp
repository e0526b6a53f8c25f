#include "platform/math/Random.h"

#include <cmath>

namespace platform {

float Random::Range(float lo, float hi) {
    // Closed range: 0 and 0xFFFFFFFF map to the two ends exactly.
    double t = static_cast<double>(Next()) / 4294967295.0;
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * t);
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) {
        return lo;
    }
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    std::uint64_t limit = (0x100000000ull / span) * span;
    std::uint64_t r;
    do {
        r = Next();
    } while (r >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

Vec3 Random::OnUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float a = Range(0.0f, 2.0f * kPi);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vec3(r * std::cos(a), r * std::sin(a), z);
}

} // namespace platform

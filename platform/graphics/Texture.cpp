/*
 * Makes square RGBA images from a short JSON description and keeps them by name.
 * TextureLibrary::Find reads a file on first use and hands it to TextureFromJson, which checks the
 * fields, picks a pattern function and calls it once per texel. The patterns are pure functions of
 * the parameters and a position (u, v), built on seeded noise that wraps at the tile's edges, so
 * the same file gives the same image each time. Colour goes into the first three channels and
 * relief height into alpha.
 */
#include "platform/graphics/Texture.h"

#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// Does not return, so code after a failed check can rely on the check having passed.
[[noreturn]] void TextureFail(const std::string& where, const std::string& message) {
    throw ContentError(where + ": " + message);
}

// A value in [0, 1) for a lattice point, the same for the same seed.
float Hash(int x, int y, std::uint32_t seed) {
    // The sums are unsigned because they are meant to overflow: unsigned wrap-around is defined in
    // C++, signed overflow is not.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly; the largest result is 16777215 / 16777216, still
    // below 1.
    return static_cast<float>(h & 0xffffffu) / 16777216.0f;
}

// Eases 0..1 with zero slope at both ends, so neighbouring noise cells meet without a visible
// crease; 0.25 becomes 0.15625.
float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise that repeats every `period` lattice cells; u, v in [0, 1).
float TiledNoise(float u, float v, int period, std::uint32_t seed) {
    float x = u * static_cast<float>(period);
    float y = v * static_cast<float>(period);
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    float fx = Smooth(x - static_cast<float>(x0));
    float fy = Smooth(y - static_cast<float>(y0));
    auto at = [&](int i, int j) {
        // Wraps lattice points so the last cell blends back into the first: with period 4, point 4
        // becomes 0. Adding the period before the second remainder also brings negatives into
        // range, -1 becoming 3.
        return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

// Several octaves of tiled noise, in [0, 1].
float Fbm(float u, float v, int basePeriod, std::uint32_t seed, int octaves = 4) {
    float sum = 0.0f;
    float amplitude = 0.5f;
    float total = 0.0f;
    int period = basePeriod;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed, so the finer layers don't repeat the lattice values of
        // the coarser ones.
        sum += amplitude * TiledNoise(u, v, period, seed + static_cast<std::uint32_t>(o) * 101u);
        total += amplitude;
        amplitude *= 0.5f;
        // Doubling keeps the period a whole number, which the wrapping in TiledNoise depends on.
        period *= 2;
    }
    // Four octaves weigh 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375; dividing by that sum keeps the
    // range the same for any octave count.
    return sum / total;
}

// What the pattern makes for one texel: colour (sRGB, 0..1) and height (0..1).
struct Texel {
    Vec3 colour;
    float height;
};

struct Params {
    std::string pattern;
    int size = 128;
    std::uint32_t seed = 1;
    Vec3 colour{0.6f};
    Vec3 second{0.3f};
    float roughness = 0.3f;
    float variation = 0.15f;
    std::array<int, 2> blocks{2, 4};
    float mortar = 0.06f;
    int count = 4;
    float amount = 0.5f;
};

// Stone blocks and bricks: courses of blocks, every other course shifted by
// half a block, each block a little lighter or darker, mortar sunk between.
Texel Blocks(const Params& p, float u, float v) {
    int rows = p.blocks[1];
    int cols = p.blocks[0];
    float y = v * static_cast<float>(rows);
    int row = static_cast<int>(std::floor(y));
    float x = u * static_cast<float>(cols) + (row % 2 == 1 ? 0.5f : 0.0f);
    int col = static_cast<int>(std::floor(x));
    float fx = x - static_cast<float>(col);
    float fy = y - static_cast<float>(row);
    // Mortar width in block units, the same on both axes of the texel grid.
    float mx = p.mortar * static_cast<float>(cols);
    float my = p.mortar * static_cast<float>(rows);
    // Distance to the nearest block edge, measured in mortar widths. With 2 columns, 4 rows and
    // mortar 0.06, mx is 0.12 and my 0.24 of a block, both 0.06 of the tile, so joints are equally
    // wide in both directions.
    float edge = std::min({fx / mx, (1.0f - fx) / mx, fy / my, (1.0f - fy) / my});
    float n = Fbm(u, v, 8, p.seed);
    // The column wraps because a shifted course runs past the right edge: with 2 columns, u = 0.9
    // gives x = 2.3 and column 2, which must take the shade of column 0, the other half of the
    // same block.
    float blockShade = (Hash(((col % cols) + cols) % cols, row, p.seed + 7u) - 0.5f) * 2.0f * p.variation;
    Vec3 stone = p.colour * (1.0f + blockShade + (n - 0.5f) * 2.0f * p.roughness);
    // Full mortar up to 0.6 widths from the edge, fading to pure stone at 1.2.
    float inMortar = Clamp01(1.0f - (edge - 0.6f) / 0.6f);
    Vec3 colour = glm::mix(stone, p.second * (0.8f + 0.4f * n), inMortar);
    // Block faces bulge a little toward their middles; mortar lies deep.
    float height = glm::mix(0.75f + 0.2f * n, 0.1f + 0.1f * n, inMortar) + 0.05f * Clamp01(edge * 0.3f);
    return {colour, Clamp01(height)};
}

// Plaster: a gently uneven coat with damp stains and fine pitting.
Texel Plaster(const Params& p, float u, float v) {
    float coat = Fbm(u, v, 4, p.seed);
    float fine = Fbm(u, v, 32, p.seed + 3u, 2);
    // Only noise above 0.55 stains, and `amount` sets how fast the stain deepens: at 0.5, noise of
    // 0.8 gives half strength, and at 0 there are no stains.
    float stain = Clamp01((Fbm(u, v, 3, p.seed + 11u) - 0.55f) * 4.0f * p.amount);
    Vec3 colour = p.colour * (1.0f + (coat - 0.5f) * 2.0f * p.variation + (fine - 0.5f) * p.roughness);
    colour = glm::mix(colour, p.second, stain);
    return {colour, Clamp01(0.5f + (coat - 0.5f) * 0.6f + (fine - 0.5f) * p.roughness)};
}

// Wood: planks along u, each with its own shade, grain lines warped by noise.
Texel Wood(const Params& p, float u, float v) {
    int planks = std::max(1, p.count);
    float y = v * static_cast<float>(planks);
    int plank = static_cast<int>(std::floor(y));
    float fy = y - static_cast<float>(plank);
    float warp = Fbm(u, v, 4, p.seed + static_cast<std::uint32_t>(plank));
    // Five grain lines cross each plank, bent by the noise. The u term makes exactly two full
    // turns over the tile, so the lines meet again at its left and right edges.
    float grain = 0.5f + 0.5f * std::sin((fy * 5.0f + warp * 4.0f + u * 2.0f) * kPi * 2.0f);
    // Cubing narrows the dark lines and widens the plain wood between them: 0.5 drops to 0.125.
    grain = std::pow(grain, 3.0f);
    float shade = (Hash(plank, 0, p.seed + 5u) - 0.5f) * 2.0f * p.variation;
    Vec3 colour = glm::mix(p.colour, p.second, grain * 0.7f) * (1.0f + shade);
    // The gap between planks: 0 at a plank's edge, rising to 1 at 4% of its width; it darkens the
    // colour and lowers the height together.
    float seam = Clamp01(std::min(fy, 1.0f - fy) / 0.04f);
    colour *= 0.55f + 0.45f * seam;
    return {colour, Clamp01(0.6f - grain * 0.25f * p.roughness * 3.0f) * (0.3f + 0.7f * seam)};
}

// Rusty metal: a dull plate eaten by patches of rust, pitted where it is worst.
Texel Rust(const Params& p, float u, float v) {
    float patches = Fbm(u, v, 4, p.seed);
    float fine = Fbm(u, v, 32, p.seed + 9u, 2);
    // Rust starts where the patch noise passes 1 - `amount`, so a larger amount spreads it. The
    // fine noise shifts that border by up to half a step, which makes it ragged.
    float rust = Clamp01((patches - (1.0f - p.amount)) * 5.0f + (fine - 0.5f));
    Vec3 metal = p.colour * (0.85f + 0.3f * fine);
    Vec3 colour = glm::mix(metal, p.second * (0.7f + 0.6f * fine), rust);
    return {colour, Clamp01(0.7f - rust * 0.4f * (0.5f + fine) * (0.5f + p.roughness))};
}

// Cloth: a plain weave of threads over and under, with wear and dirt.
Texel Cloth(const Params& p, float u, float v) {
    float t = static_cast<float>(std::max(1, p.count));
    float wx = std::sin(u * t * kPi * 2.0f);
    float wy = std::sin(v * t * kPi * 2.0f);
    float over = std::fabs(wx * wy);
    // Picks which thread lies on top, switching from cell to cell like a chessboard, with cells 1
    // / `count` of the tile wide.
    float checker = std::sin(u * t * kPi) * std::sin(v * t * kPi) > 0.0f ? 1.0f : 0.0f;
    float weave = glm::mix(std::fabs(wx), std::fabs(wy), checker);
    float dirt = Fbm(u, v, 4, p.seed);
    Vec3 colour = p.colour * (0.75f + 0.35f * weave) * (1.0f + (dirt - 0.5f) * 2.0f * p.variation);
    colour = glm::mix(colour, p.second, Clamp01((dirt - 0.6f) * 3.0f * p.amount));
    return {colour, Clamp01(0.3f + 0.5f * weave + 0.2f * over * p.roughness)};
}

Vec3 ReadColour(const nlohmann::json& v, const std::string& where, const char* field) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        TextureFail(where, std::string("\"") + field + "\": expected [r, g, b] from 0 to 1");
    }
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// A missing field gives `fallback` without a range check; a present one must be a number within
// `lo` to `hi`, both included.
float ReadNumber(const nlohmann::json& data, const std::string& where, const char* field, float fallback,
                 float lo, float hi) {
    if (!data.contains(field)) {
        return fallback;
    }
    const nlohmann::json& v = data[field];
    if (!v.is_number() || v.get<float>() < lo || v.get<float>() > hi) {
        TextureFail(where, std::string("\"") + field + "\": expected a number from " + std::to_string(lo) +
                               " to " + std::to_string(hi));
    }
    return v.get<float>();
}

} // namespace

TextureImage TextureFromJson(const nlohmann::json& data, const std::string& where) {
    if (!data.is_object()) {
        TextureFail(where, "expected an object with a \"pattern\"");
    }
    using Maker = Texel (*)(const Params&, float, float);
    static const std::map<std::string, Maker, std::less<>> kPatterns{
        {"blocks", Blocks}, {"plaster", Plaster}, {"wood", Wood}, {"rust", Rust}, {"cloth", Cloth}};
    // The defaults in Params double as fallbacks below, so an absent field keeps its initial
    // value.
    Params p;
    if (!data.contains("pattern") || !data["pattern"].is_string()) {
        TextureFail(where, "\"pattern\": expected one of blocks, plaster, wood, rust, cloth");
    }
    p.pattern = data["pattern"].get<std::string>();
    auto maker = kPatterns.find(p.pattern);
    if (maker == kPatterns.end()) {
        TextureFail(where, "\"pattern\": unknown pattern \"" + p.pattern +
                               "\" (blocks, plaster, wood, rust, cloth)");
    }
    // The cast drops any fraction before the power-of-two test, so 128.5 counts as 128.
    p.size = static_cast<int>(ReadNumber(data, where, "size", 128.0f, 8.0f, 1024.0f));
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 128 & 127 is 0,
    // while 96 & 95 is 64.
    if ((p.size & (p.size - 1)) != 0) {
        TextureFail(where, "\"size\": expected a power of two (64, 128, 256 ...)");
    }
    p.seed = static_cast<std::uint32_t>(ReadNumber(data, where, "seed", 1.0f, 0.0f, 1e6f));
    if (data.contains("color")) {
        p.colour = ReadColour(data["color"], where, "color");
    }
    if (data.contains("secondColor")) {
        p.second = ReadColour(data["secondColor"], where, "secondColor");
    }
    p.roughness = ReadNumber(data, where, "roughness", p.roughness, 0.0f, 1.0f);
    p.variation = ReadNumber(data, where, "variation", p.variation, 0.0f, 1.0f);
    p.mortar = ReadNumber(data, where, "mortar", p.mortar, 0.0f, 0.25f);
    p.count = static_cast<int>(ReadNumber(data, where, "count", static_cast<float>(p.count), 1.0f, 256.0f));
    p.amount = ReadNumber(data, where, "amount", p.amount, 0.0f, 1.0f);
    if (data.contains("blocks")) {
        const nlohmann::json& b = data["blocks"];
        if (!b.is_array() || b.size() != 2 || !b[0].is_number_integer() || !b[1].is_number_integer() ||
            b[0].get<int>() < 1 || b[1].get<int>() < 1) {
            TextureFail(where, "\"blocks\": expected [across, down], whole numbers of 1 or more");
        }
        p.blocks = {b[0].get<int>(), b[1].get<int>()};
    }

    TextureImage image;
    image.width = p.size;
    image.height = p.size;
    image.rgba.resize(static_cast<std::size_t>(p.size) * static_cast<std::size_t>(p.size) * 4);
    for (int y = 0; y < p.size; ++y) {
        for (int x = 0; x < p.size; ++x) {
            // Samples at texel centres, so u and v stay strictly between 0 and 1: for size 8 they
            // run from 0.0625 to 0.9375. The patterns count on this to keep row and plank numbers
            // in range.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(p.size);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(p.size);
            Texel t = maker->second(p, u, v);
            std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.size) + static_cast<std::size_t>(x)) * 4;
            for (int c = 0; c < 3; ++c) {
                // Patterns may return colours outside 0..1, so clamping must come before the
                // narrowing to a byte.
                image.rgba[i + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::lround(Clamp01(t.colour[c]) * 255.0f));
            }
            image.rgba[i + 3] = static_cast<std::uint8_t>(std::lround(Clamp01(t.height) * 255.0f));
        }
    }
    return image;
}

TextureLibrary::TextureLibrary(std::filesystem::path contentRoot) : root_(std::move(contentRoot)) {}

TextureLibrary::TextureLibrary(Engine& engine) : root_(engine.contentDir()) {}

const TextureImage* TextureLibrary::Find(std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) {
        return it->second.get();
    }
    // These names give null without touching the disk, as does every uncached name when there is
    // no content folder.
    if (root_.empty() || name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name == "." || name == "..") {
        return nullptr;
    }
    std::filesystem::path file = root_ / "textures" / (std::string(name) + ".json");
    if (!std::filesystem::exists(file)) {
        return nullptr;
    }
    // If reading or parsing throws, nothing has been stored, so a later call tries the file again.
    // A missing file isn't remembered either, so one added later is found.
    auto made = std::make_unique<TextureImage>(TextureFromJson(ReadJsonFile(file), file.string()));
    const TextureImage* out = made.get();
    // The map owns the image through a pointer, so the address returned stays valid as more
    // textures are added.
    textures_.emplace(std::string(name), std::move(made));
    return out;
}

} // namespace platform

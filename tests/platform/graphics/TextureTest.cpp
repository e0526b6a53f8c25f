// The procedural surface textures: every texture the level uses comes out
// with visible detail in colour and height, tiles without a seam, and a
// broken texture file is reported with the file and the field; unsteady
// lamps flicker within their bounds.

#include "platform/graphics/Light.h"
#include "platform/graphics/Texture.h"
#include "platform/scene/ContentLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace platform;

// Pixels lie row after row with four values each, so pixel (2, 1) of a texture 64 wide starts at
// (1 * 64 + 2) * 4 = 264. The three weights add up to 1, which keeps the brightness on the same
// scale as the channels.
float Luma(const TextureImage& t, int x, int y) {
    // Widened before multiplying, so the product is not worked out in int.
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(x)) * 4;
    return 0.3f * t.rgba[i] + 0.59f * t.rgba[i + 1] + 0.11f * t.rgba[i + 2];
}

// The relief is stored as the fourth value of the pixel, where an image would usually keep its
// alpha.
float Height(const TextureImage& t, int x, int y) {
    return t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(x)) * 4 + 3];
}

// Takes the channel as a function, so the same sum measures Luma and Height. The spread is the
// root of the mean square less the squared mean: half the pixels at 0 and half at 10 give 50 - 25
// = 25, a deviation of 5.
float StdDev(const TextureImage& t, float (*channel)(const TextureImage&, int, int)) {
    double sum = 0.0;
    double squares = 0.0;
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            double v = channel(t, x, y);
            sum += v;
            squares += v * v;
        }
    }
    double n = static_cast<double>(t.width) * t.height;
    double mean = sum / n;
    // On a nearly flat image rounding can leave the difference a hair below zero; the clamp keeps
    // the root from turning into NaN.
    return static_cast<float>(std::sqrt(std::max(0.0, squares / n - mean * mean)));
}

// Mean difference across the wrap (last column to first, last row to
// first) against the mean difference between neighbours inside.
void ExpectTiles(const TextureImage& t, const std::string& name) {
    double inside = 0.0;
    double across = 0.0;
    // One index runs down the rows and along the columns, so the texture has to be square.
    for (int i = 0; i < t.height; ++i) {
        across += std::fabs(Luma(t, t.width - 1, i) - Luma(t, 0, i)) + std::fabs(Luma(t, i, t.height - 1) - Luma(t, i, 0));
        inside += std::fabs(Luma(t, t.width / 2, i) - Luma(t, t.width / 2 + 1, i)) +
                  std::fabs(Luma(t, i, t.height / 2) - Luma(t, i, t.height / 2 + 1));
    }
    // Both sums hold two differences per step, so height * 2.0 allows one extra level for each
    // pair. At 64 pixels that is 128, enough that a texture with a smooth middle does not fail
    // over a faint wrap.
    EXPECT_LT(across, inside * 3.0 + t.height * 2.0) << name << ": a seam where the texture repeats";
}

TEST(ProceduralTextures, TheLevelsTexturesShowDetailAndTileWithoutASeam) {
    TextureLibrary library(UNHOOKED_CONTENT_DIR);
    for (const char* name : {"StoneBlocks", "Flagstones", "Brick", "Plaster", "Wood", "RustyMetal", "Cloth"}) {
        const TextureImage* t = library.Find(name);
        ASSERT_NE(t, nullptr) << name;
        // Asserted before the helpers run, because they index the pixels without a bounds check.
        ASSERT_EQ(t->rgba.size(), static_cast<std::size_t>(t->width) * t->height * 4) << name;
        EXPECT_GT(StdDev(*t, Luma), 6.0f) << name << " is one flat colour";
        EXPECT_GT(StdDev(*t, Height), 6.0f) << name << " has no relief for the bump";
        ExpectTiles(*t, name);
        // Compares addresses, not pixels: a second lookup must hand back the same object.
        EXPECT_EQ(library.Find(name), t) << "made once and kept";
    }
    EXPECT_EQ(library.Find("NoSuchTexture"), nullptr);
}

TEST(ProceduralTextures, TheSameParametersMakeTheSamePixelsAndTheSeedChangesThem) {
    nlohmann::json stone = {{"pattern", "blocks"}, {"size", 64}, {"seed", 3}};
    TextureImage a = TextureFromJson(stone, "a.json");
    TextureImage b = TextureFromJson(stone, "b.json");
    EXPECT_EQ(a.rgba, b.rgba);
    stone["seed"] = 4;
    // The file name differs in each call, but a and b matched, so only the seed can account for
    // the change.
    EXPECT_NE(TextureFromJson(stone, "c.json").rgba, a.rgba);
}

TEST(ProceduralTextures, ABrokenTextureFileNamesTheFileAndTheField) {
    struct Case {
        const char* json;
        const char* field;
    };
    // The second text must appear in the error. For an unknown pattern that is the rejected value,
    // "marble", not the field's name.
    const Case cases[] = {
        {R"([1, 2])", "pattern"},
        {R"({"size": 64})", "pattern"},
        {R"({"pattern": "marble"})", "marble"},
        {R"({"pattern": "wood", "size": 100})", "size"},
        {R"({"pattern": "wood", "size": "big"})", "size"},
        {R"({"pattern": "cloth", "color": [1, 0]})", "color"},
        {R"({"pattern": "rust", "amount": 3})", "amount"},
        {R"({"pattern": "blocks", "blocks": [0, 4]})", "blocks"},
    };
    for (const Case& c : cases) {
        try {
            TextureFromJson(nlohmann::json::parse(c.json), "textures/Bad.json");
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const ContentError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("textures/Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
}

TEST(LampFlicker, ASteadyLampNeverChangesAndAnUnsteadyOneDipsWithinBounds) {
    for (float t = 0.0f; t < 5.0f; t += 0.1f) {
        // An exact comparison: with the first argument 0 the result must be 1 itself, not merely
        // close to it.
        EXPECT_EQ(Light::Flicker(0.0f, 8.0f, t, 1.0f), 1.0f);
    }
    // The two start at the far ends of the permitted range, so the samples pull them inwards to
    // the real extremes.
    float lowest = 1.0f;
    float highest = 0.0f;
    int differentFromOtherLamp = 0;
    for (float t = 0.0f; t < 20.0f; t += 1.0f / 60.0f) {
        float f = Light::Flicker(0.7f, 11.0f, t, 1.0f);
        EXPECT_GT(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
        // The two calls differ only in the last argument. Of about 1200 samples in 20 seconds,
        // more than 100 must lie over 0.05 apart.
        differentFromOtherLamp += std::fabs(f - Light::Flicker(0.7f, 11.0f, t, 50.0f)) > 0.05f ? 1 : 0;
    }
    EXPECT_LT(lowest, 0.6f) << "a strong flicker dips visibly";
    EXPECT_GT(highest, 0.85f);
    EXPECT_GT(differentFromOtherLamp, 100) << "two lamps do not flicker in step";
}

} // namespace

/*
 * Compares two ways of turning floats into text and back: the standard library's and one built on
 * printf and strtod. The writers must agree character for character, over chosen edge values and
 * over random bit patterns, and the text must read back to the same bits. The readers are run over
 * one table of words and must accept and refuse the same ones.
 */
#include "platform/system/FloatText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

using platform::FloatStyle;
using platform::FloatToText;
using platform::FloatToTextByPrintf;

namespace {

// On the desktop FloatToText is the library's own std::to_chars.
std::string ToChars(float v, FloatStyle style) {
    return FloatToText(v, style);
}

constexpr FloatStyle kStyles[] = {FloatStyle::Shortest, FloatStyle::Fixed, FloatStyle::Scientific};

} // namespace

// The browser build writes settings, recordings and the interface's numbers
// through printf; they must read as the desktop's library writes them.
TEST(FloatText, PrintfWritesWhatTheLibraryWrites) {
    // Edge values: both zeros, the largest float, the smallest normal and the smallest denormal
    // one. 16777217 is 2^24 + 1, which a float cannot hold, so it is stored as 16777216. 100000 is
    // a value where the shortest form turns scientific, as "1e+05" has fewer characters.
    const float values[] = {
        0.0f,        -0.0f,     1.0f,      -1.5f,      0.1f,    0.3f,          2.0f / 3.0f,     100.0f,
        123456.0f,   100000.0f, 1e-5f,     0.0001f,    1e14f,   3.4028235e38f, 1.17549435e-38f, 1e-45f,
        16777217.0f, 0.75f,     9.999999f, 1234.5678f, -273.15f};
    for (float v : values) {
        for (FloatStyle style : kStyles) {
            EXPECT_EQ(FloatToTextByPrintf(v, style), ToChars(v, style))
                << v << " in style " << static_cast<int>(style);
        }
    }
}

TEST(FloatText, PrintfTextReadsBackAsTheSameFloatAndIsAsShort) {
    // A fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937 rng(15);
    for (int i = 0; i < 20000; ++i) {
        float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isfinite(v)) {
            continue;
        }
        std::string text = FloatToTextByPrintf(v, FloatStyle::Shortest);
        std::optional<float> back = platform::ParseFloatByStrtod(text);
        ASSERT_TRUE(back) << text;
        // Compared as bits because == would take -0.0 for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(v)) << text;
        EXPECT_EQ(text, ToChars(v, FloatStyle::Shortest));
    }
}

TEST(FloatText, ValuesWithoutDigitsAreSpelledAsTheLibrarySpellsThem) {
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(FloatToTextByPrintf(v, FloatStyle::Shortest), ToChars(v, FloatStyle::Shortest));
    }
    EXPECT_EQ(FloatToTextByPrintf(std::numeric_limits<float>::quiet_NaN(), FloatStyle::Shortest), "nan");
}

// A word is a number as a whole or not at all, with both ways of reading it.
TEST(FloatText, ParsingTakesTheWholeWordOrNothing) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    // An empty value means the word is refused. strtod by itself would take "+1", " 1" and "0x10",
    // so the reader around it has to turn them away. "1e60" is too large for a float but fits a
    // double, as the checks after the loop show.
    const Case cases[] = {
        {"1.5", 1.5f}, {"-2", -2.0f}, {"2e3", 2000.0f}, {"0.1", 0.1f}, {".5", 0.5f}, {"7.", 7.0f},
        {"", {}},      {"+1", {}},    {" 1", {}},       {"1 ", {}},    {"0x10", {}}, {"1.5x", {}},
        {"abc", {}},   {"1e60", {}},  {"-", {}},        {"1e", {}},    {"--1", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ParseFloat(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(platform::ParseFloatByStrtod(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(platform::ParseDouble("1e60"), 1e60);
    EXPECT_EQ(platform::ParseDoubleByStrtod("1e60"), 1e60);
    EXPECT_FALSE(platform::ParseDoubleByStrtod("1e400"));
}

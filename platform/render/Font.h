#pragma once
// The interface's font: a TrueType file baked into alpha atlases with
// stb_truetype, one atlas per pixel size, made the first time a label of that
// size is drawn. When no font file can be read, a small built-in stroke font
// is rasterised instead, so labels never vanish on a machine without fonts.
// Everything here is CPU-side; the renderer uploads the atlases.

#include "platform/math/Math.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

/// One character's quad, in pixels relative to the pen on the baseline (y up),
/// and its place in the atlas (u right, v down from the atlas's first row).
struct Glyph {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 uvMin{0.0f};
    Vec2 uvMax{0.0f};
    float advance = 0.0f;
};

/// The font baked at one pixel size.
struct FontFace {
    int pixelSize = 0;
    int atlasWidth = 0;
    int atlasHeight = 0;
    /// One byte of coverage per texel, row 0 first.
    std::vector<std::uint8_t> atlas;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    float ascent = 0.0f;  ///< pixels above the baseline
    float descent = 0.0f; ///< pixels below the baseline (negative)
    float lineHeight = 0.0f;
    /// The glyph of a code point, or that of '?' for one the font lacks.
    const Glyph* Find(std::uint32_t codepoint) const;
};

/// A line of laid-out text: the bytes it covers and its width in pixels.
struct TextLine {
    std::string text;
    float width = 0.0f;
};

class Font {
public:
    /// The system font (DejaVu Sans), else the built-in one.
    static std::unique_ptr<Font> LoadDefault();
    /// A TrueType file; null when it cannot be read or parsed.
    static std::unique_ptr<Font> LoadFile(const std::filesystem::path& file);
    static std::unique_ptr<Font> BuiltIn();
    ~Font();

    bool builtIn() const { return ttf_.empty(); }
    /// The face at a pixel size (clamped to 6..160), baked on first use.
    const FontFace& Face(float pixelSize);

    /// Width in pixels of one line of UTF-8 text.
    static float Measure(const FontFace& face, std::string_view text);
    /// Breaks text at newlines and, when maxWidth > 0, between words so that
    /// each line fits (a single word wider than maxWidth keeps its own line).
    static std::vector<TextLine> Layout(const FontFace& face, std::string_view text, float maxWidth);

private:
    Font() = default;
    std::unique_ptr<FontFace> BakeTrueType(int pixelSize) const;
    std::unique_ptr<FontFace> BakeBuiltIn(int pixelSize) const;

    std::vector<unsigned char> ttf_;
    std::map<int, std::unique_ptr<FontFace>> faces_;
};

/// Decodes one UTF-8 code point at `i` and moves `i` past it; malformed bytes
/// decode as U+FFFD.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i);

} // namespace platform

/*
 * Bakes glyph atlases and uses their advances to measure and wrap text. A Font holds the bytes of
 * a TrueType file or none at all, and that alone decides which baker Face tries first for a size
 * it has not cached. Both bakers fill the same FontFace, with boxes measured y up from the
 * baseline, so Measure and Layout work alike on either. Text passes through NextCodepoint, then
 * FontFace::Find, and the advances are summed.
 */
#include "platform/render/Font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_easy_font.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Code points baked into every atlas: printable ASCII and Latin-1.
constexpr int kAsciiFirst = 32;
// The ranges end at 32 + 95 - 1 = 126 and 160 + 96 - 1 = 255. The control codes between them, 127
// to 159, get no glyph and fall back to '?'.
constexpr int kAsciiCount = 95;
constexpr int kLatinFirst = 160;
constexpr int kLatinCount = 96;

// Whole sizes let close requests share one atlas: 17.6 and 18.2 both become 18. The limits also
// bound how many faces the cache can hold.
int ClampSize(float pixelSize) {
    return std::clamp(static_cast<int>(std::lround(pixelSize)), 6, 160);
}

} // namespace

// Needs i < text.size(), since the first byte is read unchecked. Each path moves i by at least
// one, so loops over a text end.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    // The lead byte's high bits give the number of bytes that follow: 0xC3 >> 5 is 6, so one; 0xE2
    // >> 4 is 0xE, so two. A stray continuation byte such as 0x82 gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A bad lead or a sequence cut off by the end uses up one byte, and decoding resumes at the
    // next. A text of just 0xE2 0x82 therefore yields U+FFFD twice.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    if (extra == 0) {
        ++i;
        return c;
    }
    // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For 0xC3 0xA9
    // that is 3, then (3 << 6) | 0x29 = 233.
    std::uint32_t cp = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

const Glyph* FontFace::Find(std::uint32_t codepoint) const {
    auto it = glyphs.find(codepoint);
    if (it == glyphs.end()) {
        // U+FFFD lies outside both baked ranges, so malformed bytes also show as '?'.
        it = glyphs.find('?');
    }
    return it == glyphs.end() ? nullptr : &it->second;
}

std::unique_ptr<Font> Font::LoadDefault() {
    if (auto font = LoadFile(kSystemFont)) {
        return font;
    }
    return BuiltIn();
}

std::unique_ptr<Font> Font::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only tests that the data parses. It points into the local bytes, so BakeTrueType sets up its
    // own from ttf_.
    stbtt_fontinfo info;
    if (bytes.empty() ||
        stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)) == 0) {
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font());
    font->ttf_ = std::move(bytes);
    return font;
}

std::unique_ptr<Font> Font::BuiltIn() {
    return std::unique_ptr<Font>(new Font());
}

Font::~Font() = default;

// Faces are never dropped from the map, so the returned reference lives as long as the Font.
const FontFace& Font::Face(float pixelSize) {
    int size = ClampSize(pixelSize);
    auto& face = faces_[size];
    if (!face) {
        // When the TrueType bake fails, the built-in strokes stand in for this size, and that
        // result is cached, so the bake is not retried.
        face = builtIn() ? nullptr : BakeTrueType(size);
        if (!face) {
            face = BakeBuiltIn(size);
        }
    }
    return *face;
}

std::unique_ptr<FontFace> Font::BakeTrueType(int pixelSize) const {
    auto face = std::make_unique<FontFace>();
    face->pixelSize = pixelSize;
    // Small sizes are oversampled horizontally for crisper stems.
    unsigned int oversample = pixelSize <= 40 ? 2 : 1;
    std::vector<stbtt_packedchar> ascii(kAsciiCount);
    std::vector<stbtt_packedchar> latin(kLatinCount);
    // Doubles the side until both ranges fit, clearing the atlas and starting a new pack context
    // each time. Failing at 4096 returns null, which sends Face to the built-in font.
    for (int side = 256; side <= 4096; side *= 2) {
        face->atlasWidth = side;
        face->atlasHeight = side;
        face->atlas.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        stbtt_pack_context pack;
        if (stbtt_PackBegin(&pack, face->atlas.data(), side, side, 0, 1, nullptr) == 0) {
            return nullptr;
        }
        stbtt_PackSetOversampling(&pack, oversample, 1);
        stbtt_pack_range ranges[2] = {};
        ranges[0].font_size = static_cast<float>(pixelSize);
        ranges[0].first_unicode_codepoint_in_range = kAsciiFirst;
        ranges[0].num_chars = kAsciiCount;
        ranges[0].chardata_for_range = ascii.data();
        ranges[1] = ranges[0];
        ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
        ranges[1].num_chars = kLatinCount;
        ranges[1].chardata_for_range = latin.data();
        int packed = stbtt_PackFontRanges(&pack, ttf_.data(), 0, ranges, 2);
        stbtt_PackEnd(&pack);
        if (packed != 0) {
            break;
        }
        if (side == 4096) {
            return nullptr;
        }
    }
    auto addRange = [&](const std::vector<stbtt_packedchar>& chars, int first) {
        for (int k = 0; k < static_cast<int>(chars.size()); ++k) {
            // The pen starts at zero for each character, so the quad comes out relative to it and
            // x ends up holding the advance.
            float x = 0.0f;
            float y = 0.0f;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(chars.data(), face->atlasWidth, face->atlasHeight, k, &x, &y, &q, 0);
            Glyph g;
            // stb_truetype's y runs down, so the edges are negated and swapped: y0 = -12 and y1 =
            // 3 become max 12 and min -3. The v coordinates stay unflipped, so uvMin.y belongs to
            // the glyph's top, max.y.
            g.min = {q.x0, -q.y1};
            g.max = {q.x1, -q.y0};
            g.uvMin = {q.s0, q.t0};
            g.uvMax = {q.s1, q.t1};
            g.advance = x;
            face->glyphs[static_cast<std::uint32_t>(first + k)] = g;
        }
    };
    addRange(ascii, kAsciiFirst);
    addRange(latin, kLatinFirst);

    stbtt_fontinfo info;
    stbtt_InitFont(&info, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0));
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Makes ascent minus descent equal pixelSize, so lineHeight is pixelSize plus the scaled gap.
    float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
    face->ascent = static_cast<float>(ascent) * scale;
    face->descent = static_cast<float>(descent) * scale;
    face->lineHeight = static_cast<float>(ascent - descent + gap) * scale;
    return face;
}

// The built-in font is stb_easy_font's stroke font: capitals 7 units tall on
// a 12-unit line, drawn as quads. Each character is rasterised into its own
// cell at a whole-number scale; the quads are then sized to the asked pixel
// height.
std::unique_ptr<FontFace> Font::BakeBuiltIn(int pixelSize) const {
    constexpr float kUnitsPerLine = 12.0f;
    constexpr int kBaseline = 7; // easy_font draws downwards; the baseline is at y = 7
    // Size 30 gives 30 / 12 = 2.5, rounded to scale 3. Cells are then 36 texels tall, and toPixels
    // = 30 / 36 shrinks them back to 30 pixels.
    int scale = std::max(1, static_cast<int>(std::lround(static_cast<float>(pixelSize) / kUnitsPerLine)));
    float toPixels = static_cast<float>(pixelSize) / (kUnitsPerLine * static_cast<float>(scale));
    const int glyphW = 8 * scale;
    const int glyphH = 12 * scale;
    // A one-texel gutter around each cell keeps filtering from reaching the
    // neighbouring characters.
    const int cellW = glyphW + 2;
    const int cellH = glyphH + 2;
    const int columns = 16;
    const int rows = (kAsciiCount + columns - 1) / columns;

    auto face = std::make_unique<FontFace>();
    face->pixelSize = pixelSize;
    face->atlasWidth = columns * cellW;
    face->atlasHeight = rows * cellH;
    face->atlas.assign(
        static_cast<std::size_t>(face->atlasWidth) * static_cast<std::size_t>(face->atlasHeight), 0);
    std::vector<char> quads(64 * 1024);
    for (int k = 0; k < kAsciiCount; ++k) {
        char text[2] = {static_cast<char>(kAsciiFirst + k), '\0'};
        int cellX = (k % columns) * cellW + 1;
        int cellY = (k / columns) * cellH + 1;
        int count = stb_easy_font_print(0, 0, text, nullptr, quads.data(), static_cast<int>(quads.size()));
        // Each vertex is x, y, z (floats) and a 4-byte colour: 16 bytes.
        for (int q = 0; q < count; ++q) {
            float v[4][4];
            // One quad is four 16-byte vertices, hence the stride of 64. The fourth float of each
            // row holds colour bytes and is not used; vertices 0 and 2 are opposite corners.
            std::memcpy(v, quads.data() + static_cast<std::ptrdiff_t>(q) * 64, sizeof v);
            int x0 = static_cast<int>(std::lround(v[0][0])) * scale;
            int y0 = static_cast<int>(std::lround(v[0][1])) * scale;
            int x1 = static_cast<int>(std::lround(v[2][0])) * scale;
            int y1 = static_cast<int>(std::lround(v[2][1])) * scale;
            // Clipping to the cell keeps strokes out of the gutter and the neighbouring
            // characters.
            for (int y = std::max(0, y0); y < std::min(glyphH, y1); ++y) {
                for (int x = std::max(0, x0); x < std::min(glyphW, x1); ++x) {
                    std::size_t at =
                        static_cast<std::size_t>(cellY + y) * static_cast<std::size_t>(face->atlasWidth) +
                        static_cast<std::size_t>(cellX + x);
                    face->atlas[at] = 255;
                }
            }
        }
        Glyph g;
        float w = static_cast<float>(glyphW);
        float h = static_cast<float>(glyphH);
        // At size 24, scale is 2 and toPixels 1, so the box runs from -(24 - 14) = -10 to 14
        // around the baseline.
        g.min = {0.0f, -static_cast<float>(glyphH - kBaseline * scale) * toPixels};
        g.max = {w * toPixels, static_cast<float>(kBaseline * scale) * toPixels};
        g.uvMin = {static_cast<float>(cellX) / static_cast<float>(face->atlasWidth),
                   static_cast<float>(cellY) / static_cast<float>(face->atlasHeight)};
        g.uvMax = {(static_cast<float>(cellX) + w) / static_cast<float>(face->atlasWidth),
                   (static_cast<float>(cellY) + h) / static_cast<float>(face->atlasHeight)};
        g.advance = static_cast<float>(stb_easy_font_width(text) * scale) * toPixels;
        face->glyphs[static_cast<std::uint32_t>(kAsciiFirst + k)] = g;
    }
    face->ascent = static_cast<float>(kBaseline + 1) * static_cast<float>(scale) * toPixels;
    face->descent = -3.0f * static_cast<float>(scale) * toPixels;
    face->lineHeight = static_cast<float>(pixelSize);
    return face;
}

float Font::Measure(const FontFace& face, std::string_view text) {
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        if (const Glyph* g = face.Find(NextCodepoint(text, i))) {
            width += g->advance;
        }
    }
    return width;
}

std::vector<TextLine> Font::Layout(const FontFace& face, std::string_view text, float maxWidth) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    // The <= lets empty text give one empty line, and "a\n" give "a" and then an empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (maxWidth <= 0.0f || Measure(face, paragraph) <= maxWidth) {
            lines.push_back({std::string(paragraph), Measure(face, paragraph)});
        } else {
            // Greedy word wrap: add words while the line still fits.
            std::string current;
            std::size_t w = 0;
            while (w < paragraph.size()) {
                std::size_t space = paragraph.find(' ', w);
                std::string_view word =
                    paragraph.substr(w, space == std::string_view::npos ? space : space - w);
                std::string candidate =
                    current.empty() ? std::string(word) : current + " " + std::string(word);
                // An empty line takes any word, so an over-wide one never leaves a blank line
                // before it. With 10-pixel advances and maxWidth 50, "aa bb cc" breaks into "aa
                // bb" (50) and "cc".
                if (!current.empty() && Measure(face, candidate) > maxWidth) {
                    lines.push_back({current, Measure(face, current)});
                    current = std::string(word);
                } else {
                    current = std::move(candidate);
                }
                w = space == std::string_view::npos ? paragraph.size() : space + 1;
            }
            // The loop stores a line only when the next word overflows it, so the last one is
            // added here.
            lines.push_back({current, Measure(face, current)});
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace platform

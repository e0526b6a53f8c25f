/*
 * Checks the pixel buffer against the image's size, turns bottom-up rows over in a copy and hands
 * the result to stb as a PNG.
 */
#include "platform/render/PngWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <algorithm>

namespace platform {

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              bool bottomUp) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // The signs are tested first, since a negative width has already wrapped round in `stride`. A
    // 2 x 3 image needs 8 * 3 = 24 bytes; a longer buffer is accepted and its rest ignored.
    if (width <= 0 || height <= 0 || rgba.size() < stride * static_cast<std::size_t>(height)) {
        return false;
    }
    if (!bottomUp) {
        return stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(),
                              static_cast<int>(stride)) != 0;
    }
    // stb writes rows top first; OpenGL reads them bottom first.
    std::vector<std::uint8_t> flipped(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::copy_n(rgba.data() + stride * static_cast<std::size_t>(height - 1 - y), stride,
                    flipped.data() + stride * static_cast<std::size_t>(y));
    }
    return stbi_write_png(file.string().c_str(), width, height, 4, flipped.data(),
                          static_cast<int>(stride)) != 0;
}

} // namespace platform

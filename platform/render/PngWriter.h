#pragma once
// Screenshots: RGBA pixels to a PNG file (stb_image_write).

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

/// Writes `rgba` (width x height, 4 bytes per pixel). With `bottomUp` the
/// first row is the image's bottom row, as OpenGL reads it back. Returns
/// false when the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              bool bottomUp);

} // namespace platform

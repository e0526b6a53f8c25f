#pragma once
// The screenshot key: the game view saved as a PNG named after its size
// (1280x720.png; 1280x720-2.png and on when that exists) in the player's
// pictures folder under unhooked/, for store images made at fixed window
// sizes with --size.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace app {

/// `$XDG_PICTURES_DIR/unhooked`, else `~/Pictures/unhooked`.
std::filesystem::path ViewPicturesFolder();

/// The first free name for a `width` x `height` picture in `folder`.
std::filesystem::path NextViewPictureName(const std::filesystem::path& folder, int width, int height);

/// Writes the view's pixels (bottom row first, as OpenGL reads them) into
/// the pictures folder and logs where; returns the file, or an empty path
/// (after logging why) when it could not be written.
std::filesystem::path SaveViewPicture(int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace app

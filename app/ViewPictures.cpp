/*
 * Saving a picture runs in a fixed order: the folder is worked out from the environment and
 * created, a free name is looked for in it, then the PNG is written.
 */
#include "app/ViewPictures.h"

#include "platform/render/PngWriter.h"
#include "platform/system/Log.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace app {

std::filesystem::path ViewPicturesFolder() {
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    // An empty variable counts as unset; joined as it is, it would give a path relative to the
    // working directory.
    if (pictures && *pictures) {
        return std::filesystem::path(pictures) / "unhooked";
    }
    const char* home = std::getenv("HOME");
    std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::current_path();
    return base / "Pictures" / "unhooked";
}

std::filesystem::path NextViewPictureName(const std::filesystem::path& folder, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::filesystem::path file = folder / (size + ".png");
    std::error_code ec;
    // With 1280x720.png and 1280x720-2.png there, n reaches 3 and 1280x720-3.png is returned. A
    // failed check reads as "not there" and ends the loop.
    for (int n = 2; std::filesystem::exists(file, ec); ++n) {
        file = folder / (size + "-" + std::to_string(n) + ".png");
    }
    return file;
}

std::filesystem::path SaveViewPicture(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::filesystem::path folder = ViewPicturesFolder();
    std::error_code ec;
    // A folder that already exists sets no error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        platform::Log::Warning("screenshot: cannot create the folder " + folder.string() + ": " + ec.message());
        return {};
    }
    std::filesystem::path file = NextViewPictureName(folder, width, height);
    if (!platform::WritePng(file, width, height, rgba, true)) {
        platform::Log::Warning("screenshot: cannot write " + file.string());
        return {};
    }
    platform::Log::Info("screenshot saved to " + file.string());
    return file;
}

} // namespace app

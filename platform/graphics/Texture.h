#pragma once
// Surface textures made at load time from parameters in content: the
// prison's stone blocks, plaster, brick, wood grain, rusty metal and cloth.
// A texture is content/textures/<name>.json (docs/texture-format.md); its
// pixels are made once, when a scene first names it, and tile seamlessly.
// The colour channels (sRGB) multiply the material colour; the alpha
// channel is the surface's height, which the renderer turns into a bump
// that catches the lamp light.

#include "platform/render/FrameView.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Engine;

/// Makes a texture from a content file's JSON. Throws ContentError naming
/// `where` (the file) and the field that is wrong.
TextureImage TextureFromJson(const nlohmann::json& data, const std::string& where);

/// Every texture the scenes name, made once and kept. The addresses it
/// hands out stay valid while the library lives.
class TextureLibrary {
public:
    /// `contentRoot` is the content folder (textures are in its "textures" folder).
    explicit TextureLibrary(std::filesystem::path contentRoot = {});
    explicit TextureLibrary(Engine& engine);

    /// The texture of that name, or null when there is no such file. Throws
    /// ContentError for a broken file.
    const TextureImage* Find(std::string_view name);

private:
    std::filesystem::path root_;
    std::map<std::string, std::unique_ptr<TextureImage>, std::less<>> textures_;
};

} // namespace platform

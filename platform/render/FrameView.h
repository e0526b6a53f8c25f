#pragma once
// What the renderer draws in one frame, as plain data: the camera, the
// scene's look (ambient light, fog, overlay colour), the meshes with their
// material colours, the lights and the interface on top. SceneView fills it
// from the running scene; tests and tools may fill it by hand.

#include "platform/math/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// Triangles with a normal per vertex. The renderer keeps a GPU copy per
/// geometry object, found again by its address and `revision`.
struct MeshGeometry {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::uint32_t> indices;
    /// Bump after changing the arrays so that the GPU copy is remade.
    std::uint64_t revision = 0;
};

/// A surface texture's pixels, RGBA8, top row first, tiling: colour (sRGB)
/// in rgb, the surface's height (0 low, 255 high) in alpha. The renderer
/// keeps a GPU copy with mipmaps, found again by its address.
struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct MeshDraw {
    const MeshGeometry* geometry = nullptr;
    Mat4 model{1.0f};
    /// Material colour; alpha below 1 draws it see-through, after the solids.
    Color color{1.0f};
    /// Light the surface gives off by itself (a lamp's bulb), added unlit.
    Vec3 emission{0.0f};
    /// Null: the plain colour. Otherwise projected onto the mesh along its
    /// faces' main axis, `textureScale` repeats per world unit.
    const TextureImage* texture = nullptr;
    float textureScale = 1.0f;
    /// How strongly the texture's height bends the light (0 flat).
    float bump = 1.0f;
    /// Blocks the light of lamps that cast shadows (see-through meshes never do).
    bool castShadows = true;
    /// The renderer it was collected from, to follow it from frame to frame
    /// (the shadows tell what moves); null for a draw made by hand.
    const void* source = nullptr;
};

struct LightDraw {
    enum class Kind { Point, Spot, Directional };
    Kind kind = Kind::Point;
    Vec3 position{0.0f};
    /// Where a spot or directional light shines (world space, normalised).
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Color color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;     ///< world units; nothing is lit beyond it
    float spotAngle = 30.0f; ///< degrees, the whole cone
    /// A lamp whose light is blocked by what stands in its way (point and
    /// spot lights; see SceneLook's shadow settings).
    bool shadows = false;
};

struct CameraView {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f; ///< vertical, degrees
    float nearClip = 0.05f;
    float farClip = 500.0f;
    Color background{0.02f, 0.02f, 0.03f, 1.0f};
};

struct SceneLook {
    Color ambient{0.08f, 0.08f, 0.1f, 1.0f};
    bool fog = false;
    Color fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    /// Linear fog from fogStart to fogEnd (world units from the camera); when
    /// fogDensity > 0 the fog is exponential instead: what is left of a
    /// surface's colour at distance d is exp(-fogDensity * d).
    float fogStart = 5.0f;
    float fogEnd = 30.0f;
    float fogDensity = 0.0f;
    /// Drawn over the whole scene, under the interface; alpha 0 draws nothing.
    Color overlay{0.0f};
    /// Light is multiplied by the exposure, then (when toneMapping is on)
    /// rolled off so that bright spots near a lamp keep their colour
    /// instead of clipping to white.
    float exposure = 1.0f;
    bool toneMapping = false;
    /// Darkening toward the corners of the view, 0 none, 1 strong.
    float vignette = 0.0f;
    /// The film grain's strength (0 none; 0.03 is light).
    float grain = 0.0f;
    /// Seconds, for what moves by itself (the grain).
    float time = 0.0f;
    /// Shadows of the lamps that cast them: at most `shadowLights` at once
    /// (those nearest the camera), each a cube of depth maps of
    /// `shadowResolution` pixels a side; `shadowSoftness` widens the filtered
    /// edge (in texels, 0 one filtered tap), `shadowStrength` is how much of
    /// the lamp's light a shadow takes (1 all of it), `shadowBias` (world
    /// units at 1 unit from the lamp) keeps a surface from shadowing itself.
    bool shadows = false;
    int shadowLights = 2;
    int shadowResolution = 256;
    float shadowSoftness = 1.0f;
    float shadowStrength = 1.0f;
    float shadowBias = 0.02f;
};

/// An interface element's rectangle in window pixels (origin bottom-left).
struct ScreenRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
};

struct UiDraw {
    enum class Kind { Quad, Text };
    enum class Shape { Rect, Circle };
    enum class Align { Start, Middle, End }; ///< left/bottom, centre, right/top
    Kind kind = Kind::Quad;
    Shape shape = Shape::Rect;
    ScreenRect rect;
    Color color{1.0f};
    std::string text;
    float fontSize = 24.0f; ///< pixels
    Align alignX = Align::Start;
    Align alignY = Align::End;
    bool wrap = true;
};

struct FrameView {
    bool hasCamera = false;
    CameraView camera;
    SceneLook look;
    std::vector<MeshDraw> meshes;
    std::vector<LightDraw> lights;
    /// Back to front.
    std::vector<UiDraw> ui;
};

} // namespace platform

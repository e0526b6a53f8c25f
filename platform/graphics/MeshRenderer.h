#pragma once
// Draws a named mesh (a built-in shape or a content mesh) at its object's
// world pose with a material colour. Behaviours change the colour (a flash,
// a fade); an alpha below 1 with `transparent` draws it see-through.

#include "platform/graphics/Mesh.h"
#include "platform/math/Math.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"

#include <string>

namespace platform {

template <class T> class TypeBuilder;

/// A mesh named in scene data; the name is checked against the mesh
/// library when the scene loads.
struct MeshName {
    std::string name;
};
template <> struct FieldCodec<MeshName> {
    static void Read(const nlohmann::json& v, MeshName& out, FieldReader& r);
    static nlohmann::json Write(const MeshName& m) { return m.name; }
};

/// A procedural texture named in scene data (content/textures/<name>.json),
/// checked when the scene loads; empty for none.
struct TextureName {
    std::string name;
};
template <> struct FieldCodec<TextureName> {
    static void Read(const nlohmann::json& v, TextureName& out, FieldReader& r);
    static nlohmann::json Write(const TextureName& t) { return t.name; }
};

class MeshRenderer : public Component {
public:
    MeshName mesh{"Box"};
    Color color{1.0f};        ///< material colour
    bool transparent = false; ///< drawn after the solids, blended by color.a
    Vec3 emission{0.0f};      ///< light the surface gives off itself (a lamp's bulb)
    TextureName texture;      ///< the surface: stone, plaster, wood ...; empty for the plain colour
    float textureScale = 1.0f; ///< texture repeats per world unit
    float bump = 1.0f;        ///< how strongly the texture's relief catches the light
    bool castShadows = true;  ///< blocks the light of lamps that cast shadows

    /// The texture to draw with, null for none.
    const TextureImage* textureImage() const;

    /// The mesh to draw, from the engine's mesh library; null for an
    /// unknown name (reported when the scene loaded).
    const Mesh* geometry() const;
    /// Something to draw: enabled, active, a mesh, and not fully clear.
    bool visible() const;
    /// The colour the renderer uses: alpha forced to 1 unless transparent.
    Color drawColor() const { return transparent ? color : Color(color.x, color.y, color.z, 1.0f); }

    static void Reflect(TypeBuilder<MeshRenderer>& t);
};

} // namespace platform

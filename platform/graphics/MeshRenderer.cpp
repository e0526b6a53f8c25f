/*
 * Turns the mesh and texture names a renderer holds into library objects, both while scene data is
 * read and on each later call. The codecs read the string first and then ask the matching library
 * for it, so an unknown name is reported at its own field. The accessors keep no pointer, so a
 * name changed by code takes effect on the next call.
 */
#include "platform/graphics/MeshRenderer.h"

#include "platform/graphics/Texture.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace platform {

void FieldCodec<MeshName>::Read(const nlohmann::json& v, MeshName& out, FieldReader& r) {
    FieldCodec<std::string>::Read(v, out.name, r);
    if (!r.engine().Require<MeshLibrary>().Find(out.name)) {
        r.Fail("no mesh named \"" + out.name +
               "\" (built in: Box, Plane, Sphere, Cylinder, Capsule; or content/meshes/" + out.name +
               ".json)");
    }
}

void FieldCodec<TextureName>::Read(const nlohmann::json& v, TextureName& out, FieldReader& r) {
    FieldCodec<std::string>::Read(v, out.name, r);
    // An empty name skips the lookup, since it means no texture; a mesh name gets no such
    // exemption.
    if (!out.name.empty() && !r.engine().Require<TextureLibrary>().Find(out.name)) {
        r.Fail("no texture named \"" + out.name + "\" (content/textures/" + out.name + ".json)");
    }
}

const TextureImage* MeshRenderer::textureImage() const {
    return texture.name.empty() ? nullptr : engine().Require<TextureLibrary>().Find(texture.name);
}

const Mesh* MeshRenderer::geometry() const {
    return engine().Require<MeshLibrary>().Find(mesh.name);
}

bool MeshRenderer::visible() const {
    // Alpha counts only with `transparent` set, so a solid with alpha 0 is still drawn.
    return isActiveAndEnabled() && geometry() != nullptr && (!transparent || color.w > 0.0f);
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh);
    t.Field("color", &MeshRenderer::color);
    t.Field("transparent", &MeshRenderer::transparent);
    t.Field("emission", &MeshRenderer::emission);
    t.Field("texture", &MeshRenderer::texture);
    t.Field("textureScale", &MeshRenderer::textureScale);
    t.Field("bump", &MeshRenderer::bump);
    t.Field("castShadows", &MeshRenderer::castShadows);
}

UNHOOKED_REGISTER(MeshRenderer);

} // namespace platform

#pragma once
// A static triangle mesh: level geometry that is not a box. Triangles come
// from a named mesh of the mesh library ("mesh": a built-in shape or a
// content mesh, the same geometry the renderer draws), or inline from the
// scene data ("vertices" in local units, "indices" three per triangle). A mesh never joins a rigid body's
// shape: under a rigid body it stays a static shape that follows its transform. Queries starting inside a
// closed mesh do not hit its inner faces.

#include "platform/physics/Collider.h"

#include <string>
#include <vector>

namespace platform {

class MeshCollider : public Collider {
public:
    /// The named mesh, or "" for inline triangles.
    const std::string& mesh() const { return mesh_; }
    void SetMesh(std::string name);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    /// Replaces the triangles (local units; three indices per triangle).
    void SetTriangles(std::vector<Vec3> vertices, std::vector<int> indices);
    static void Reflect(TypeBuilder<MeshCollider>& t);

    void onEnabled() override;
    Bounds bounds() const override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    Vec3 LocalExtents(Vec3 scale) const override;
    bool LocalContains(Vec3, Vec3) const override { return false; }
    float Volume(Vec3) const override { return 0.0f; }
    bool CanJoinBody() const override { return false; }
    /// The triangles carry the centre; the shape sits at the object's origin.
    Vec3 ShapeCenter() const override;

private:
    /// Takes the named mesh's triangles; false (and a logged error) when
    /// there is none or the triangles are broken.
    bool LoadTriangles();
    std::string mesh_;
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;
};

} // namespace platform

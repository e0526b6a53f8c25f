/*
 * Turns a named mesh or a list of inline triangles into a static Bullet shape. Enabling the
 * collider first copies and checks the triangles, and only a valid set goes on to the base class.
 * Shape, extents and bounds are all worked out from the same stored vertices, with the centre
 * offset added to each. New triangles are announced through ShapeChanged, because the Bullet shape
 * holds its own scaled copy of them.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/graphics/Mesh.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

namespace platform {

using namespace physics_detail;

namespace {
/// A Bullet triangle mesh shape that owns its triangles.
struct MeshHolder {
    std::unique_ptr<btTriangleMesh> triangles;
};
// MeshHolder is the first base so that the triangles exist before the Bullet shape reads them to
// build its tree, and outlive that shape on destruction.
struct OwnedMeshShape : MeshHolder, btBvhTriangleMeshShape {
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> t)
        : MeshHolder{std::move(t)}, btBvhTriangleMeshShape(triangles.get(), true) {}
};
} // namespace

void MeshCollider::SetMesh(std::string name) {
    mesh_ = std::move(name);
    // While the collider is inactive only the name is kept; onEnabled loads the triangles later.
    if (isActiveAndEnabled()) {
        LoadTriangles();
        ShapeChanged();
    }
}

void MeshCollider::SetTriangles(std::vector<Vec3> vertices, std::vector<int> indices) {
    // With the name empty, LoadTriangles keeps these inline triangles instead of fetching a mesh
    // over them.
    mesh_.clear();
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    ShapeChanged();
}

bool MeshCollider::LoadTriangles() {
    if (!mesh_.empty()) {
        try {
            const Mesh& m = engine().Require<MeshLibrary>().Get(mesh_);
            vertices_ = m.positions;
            indices_.assign(m.indices.begin(), m.indices.end());
        } catch (const std::exception& e) {
            Log::Error("mesh collider of \"" + object().path() + "\": " + e.what());
            vertices_.clear();
            indices_.clear();
            return false;
        }
    }
    if (indices_.size() % 3 != 0) {
        Log::Error("mesh collider of \"" + object().path() + "\": " + std::to_string(indices_.size()) +
                   " indices is not a whole number of triangles");
        return false;
    }
    // MakeShape looks vertices up without a check of its own, so each index must lie between 0 and
    // the vertex count less one: with 4 vertices, index 4 is refused.
    for (std::size_t i = 0; i < indices_.size(); ++i) {
        if (indices_[i] < 0 || static_cast<std::size_t>(indices_[i]) >= vertices_.size()) {
            Log::Error("mesh collider of \"" + object().path() + "\": indices[" + std::to_string(i) +
                       "] = " + std::to_string(indices_[i]) + " names no vertex (there are " +
                       std::to_string(vertices_.size()) + ")");
            return false;
        }
    }
    return true;
}

void MeshCollider::onEnabled() {
    if (LoadTriangles()) {
        Collider::onEnabled();
    }
}

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(Vec3 scale) const {
    if (indices_.empty()) {
        return nullptr;
    }
    auto tri = std::make_unique<btTriangleMesh>();
    // Centre and scale are baked into the vertices, so a new scale needs a new shape.
    auto at = [&](int i) { return ToBt((vertices_[static_cast<std::size_t>(i)] + center_) * scale); };
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        tri->addTriangle(at(indices_[i]), at(indices_[i + 1]), at(indices_[i + 2]), true);
    }
    return std::make_unique<OwnedMeshShape>(std::move(tri));
}

Vec3 MeshCollider::LocalExtents(Vec3 scale) const {
    if (vertices_.empty()) {
        return Vec3(0.0f);
    }
    // Comparing after scaling copes with a mirrored axis: with no centre offset, x from 1 to 3 at
    // scale -2 becomes -6 to -2, a half size of 2.
    Vec3 lo(1e30f);
    Vec3 hi(-1e30f);
    for (Vec3 v : vertices_) {
        lo = glm::min(lo, (v + center_) * scale);
        hi = glm::max(hi, (v + center_) * scale);
    }
    return (hi - lo) * 0.5f;
}

Vec3 MeshCollider::ShapeCenter() const {
    return transform().position();
}

Bounds MeshCollider::bounds() const {
    if (vertices_.empty()) {
        return Bounds{transform().position(), Vec3(0.0f)};
    }
    Vec3 lo(1e30f);
    Vec3 hi(-1e30f);
    Mat4 m = transform().localToWorld();
    for (Vec3 v : vertices_) {
        // Boxing the transformed vertices themselves gives a tighter box than transforming a local
        // box would.
        Vec3 w(m * Vec4(v + center_, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    ReflectCollider(t);
    t.Field("mesh", &MeshCollider::mesh_);
    t.Field("vertices", &MeshCollider::vertices_);
    t.Field("indices", &MeshCollider::indices_);
}

UNHOOKED_REGISTER(MeshCollider);

} // namespace platform

// The tools and keys of GameScene as the player sees them lying about and in
// his hand: shaped from more than one plain box, and drawn within the box
// the look ray and the hand take them by, so that what shows is what can be
// taken (a key once showed as a box a unit wide around a collider a quarter
// of a unit long).

#include "tests/support/EngineFixture.h"

#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;

namespace {

// How far a tool's shape may reach beyond its colliders (world units): the
// pickaxe's head crosses its handle's box.
constexpr float kPlay = 0.1f;

TEST(GameSceneToolShapes, EachToolIsShapedAndDrawnWithinTheBoxItIsTakenBy) {
    auto engine = testing_support::MakeEngine();
    engine->LoadSceneNow("GameScene");
    const std::vector<std::string> toolLayers = {"Spoon", "WoodFile", "ScrewDriver", "Shovel",
                                                 "Key",   "Key1",     "PickAxe"};
    std::vector<std::string> seen;
    for (SceneObject* o : engine->AllObjects()) {
        const std::string& layer = engine->tags().LayerName(o->layer());
        auto* box = o->GetComponent<BoxCollider>();
        Transform* parent = o->transform().parent();
        if (std::find(toolLayers.begin(), toolLayers.end(), layer) == toolLayers.end() || !box ||
            (parent && engine->tags().LayerName(parent->object().layer()) == layer)) {
            continue; // not a tool, or a part of one
        }
        seen.push_back(layer);
        SCOPED_TRACE(o->path());
        int shapes = 0;
        int parts = 0;
        // The tool's boxes together (the hand's and the look ray's), about its origin.
        Vec3 half(0.0f);
        for (const BoxCollider* b : o->GetComponents<BoxCollider>()) {
            half = glm::max(half, glm::abs(b->center()) + b->size() * 0.5f);
        }
        half += Vec3(kPlay);
        for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>(true)) {
            if (r->transparent || !r->geometry()) {
                continue; // the shine that marks a tool lying about
            }
            ++parts;
            shapes += r->mesh.name != "Box" ? 1 : 0;
            const Mat4 toTool = o->transform().worldToLocal() * r->transform().localToWorld();
            Vec3 farthest(0.0f);
            for (Vec3 p : r->geometry()->positions) {
                Vec3 q = glm::abs(Vec3(toTool * Vec4(p, 1.0f)));
                farthest = glm::max(farthest, q);
            }
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_LE(farthest[axis], half[axis])
                    << r->object().path() << " reaches out of the tool's colliders on axis " << axis;
            }
        }
        EXPECT_GE(parts, 2) << "a tool is made of its parts (a handle and a blade, a shaft and a bow)";
        EXPECT_GE(shapes, 1) << "at least one part shaped from parameters, not only boxes";
    }
    for (const char* layer : {"Spoon", "WoodFile", "ScrewDriver", "Shovel", "Key1", "PickAxe"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), layer), seen.end()) << "no tool on the layer " << layer;
    }
}

} // namespace

// Checks of the real levels as content: what a maintainer could break by
// editing a room file without noticing in play. Every failure lists the
// objects by path, so the fix can start from the message.

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace platform;

namespace {

// The player's capsule (the PlayerRig's character mover) and how much room a
// doorway must give beyond it.
constexpr float kPlayerRadius = 0.35f;
constexpr float kDoorwayPlay = 0.05f;
// Walls that meet at a corner overlap by up to their thickness (0.2); more
// than that on every axis is two things placed in one another by mistake.
constexpr float kOverlapMargin = 0.21f;

std::unique_ptr<Engine> Loaded(const char* scene) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow(scene);
    e->RunFrame(0.02f);
    return e;
}

std::string Join(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) {
        s += "\n  " + i;
    }
    return s;
}

// A solid collider that never moves: no rigid body on it or above it.
bool IsStaticSolid(const Collider& c) {
    return c.enabled() && !c.isTrigger() && c.object().activeInHierarchy() &&
           c.object().GetComponentInParent<Rigidbody>() == nullptr;
}

std::vector<const Collider*> StaticSolids(const Engine& e) {
    std::vector<const Collider*> out;
    for (SceneObject* o : e.AllObjects()) {
        for (const Collider* c : o->GetComponents<Collider>()) {
            if (IsStaticSolid(*c)) {
                out.push_back(c);
            }
        }
    }
    return out;
}

TEST(LevelContent, NoTwoSiblingsShareAName) {
    for (const char* scene : {"Menu", "GameScene"}) {
        auto e = Loaded(scene);
        std::map<std::pair<const Transform*, std::string>, int> seen;
        std::vector<std::string> doubles;
        for (SceneObject* o : e->AllObjects()) {
            if (++seen[{o->transform().parent(), o->name()}] == 2) {
                doubles.push_back(o->path());
            }
        }
        EXPECT_TRUE(doubles.empty()) << scene
                                     << ": a path to these names picks the first of two:" << Join(doubles);
    }
}

TEST(LevelContent, EveryPlaceTheEnemyIsSentToIsReachableFromItsRound) {
    auto e = Loaded("GameScene");
    NavMesh* mesh = e->Require<Navigation>().mesh();
    ASSERT_NE(mesh, nullptr) << "GameScene builds no navigation mesh";
    SceneObject* enemy = e->FindWithTag("Enemy");
    ASSERT_NE(enemy, nullptr);
    std::vector<const SceneObject*> targets;
    for (SceneObject* w : enemy->GetComponent<game::AICharacterControl>()->Waypoints) {
        targets.push_back(w);
    }
    for (const char* tag : {"Waypoint", "SafeEnemyTarget", "AlarmPoint"}) {
        for (SceneObject* o : e->FindAllWithTag(tag)) {
            targets.push_back(o);
        }
    }
    if (SceneObject* p = e->Find("EnemyNewPosition")) {
        targets.push_back(p);
    }
    ASSERT_GE(targets.size(), 4u) << "the enemy has no round";
    auto from = mesh->SamplePosition(enemy->transform().position(), 2.0f);
    ASSERT_TRUE(from) << "the enemy does not stand on the navigation mesh";
    std::vector<std::string> unreachable;
    for (const SceneObject* t : targets) {
        Vec3 at = t->transform().position();
        auto to = mesh->SamplePosition(at, 1.5f);
        if (!to) {
            unreachable.push_back(t->path() + " (off the mesh)");
            continue;
        }
        NavPath path = mesh->FindPath(from->position, to->position);
        Vec3 end = path.corners.empty() ? from->position : path.corners.back();
        if (path.partial || glm::length(Vec2(end.x - at.x, end.z - at.z)) > 0.8f) {
            unreachable.push_back(t->path());
        }
    }
    EXPECT_TRUE(unreachable.empty()) << "the enemy cannot walk to:" << Join(unreachable);
}

// Wall pieces standing on one line with a gap between them: the gap is
// either closed or a doorway the player's capsule fits through.
TEST(LevelContent, EveryGapBetweenWallPiecesIsClosedOrFitsThePlayer) {
    auto e = Loaded("GameScene");
    struct Piece {
        const Collider* c;
        Bounds b;
    };
    std::vector<Piece> walls;
    for (const Collider* c : StaticSolids(*e)) {
        Bounds b = c->bounds();
        if (b.size().y >= 1.5f && std::min(b.size().x, b.size().z) <= 0.3f) {
            walls.push_back({c, b});
        }
    }
    ASSERT_GT(walls.size(), 10u);
    std::vector<std::string> narrow;
    const float need = 2.0f * kPlayerRadius + 2.0f * kDoorwayPlay;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        for (std::size_t j = i + 1; j < walls.size(); ++j) {
            const Bounds& a = walls[i].b;
            const Bounds& b = walls[j].b;
            // along x when both are thin in z, along z when both are thin in x
            for (int along : {0, 2}) {
                int across = 2 - along;
                bool thin = a.size()[across] <= 0.3f && b.size()[across] <= 0.3f &&
                            a.size()[along] > a.size()[across] && b.size()[along] > b.size()[across];
                if (!thin || std::abs(a.center[across] - b.center[across]) > 0.15f) {
                    continue;
                }
                float gap = std::max(b.min()[along] - a.max()[along], a.min()[along] - b.max()[along]);
                if (gap > 0.02f && gap < need) {
                    narrow.push_back(walls[i].c->object().path() + " and " + walls[j].c->object().path() +
                                     ": " + std::to_string(gap));
                }
            }
        }
    }
    EXPECT_TRUE(narrow.empty()) << "gaps too narrow for the player (" << need << " needed):" << Join(narrow);
}

TEST(LevelContent, NoTwoStaticCollidersArePlacedInOneAnother) {
    auto e = Loaded("GameScene");
    std::vector<const Collider*> solids = StaticSolids(*e);
    std::vector<std::string> overlaps;
    for (std::size_t i = 0; i < solids.size(); ++i) {
        Bounds a = solids[i]->bounds();
        for (std::size_t j = i + 1; j < solids.size(); ++j) {
            if (&solids[i]->object() == &solids[j]->object()) {
                continue;
            }
            Bounds b = solids[j]->bounds();
            Vec3 depth = glm::min(a.max(), b.max()) - glm::max(a.min(), b.min());
            if (depth.x > kOverlapMargin && depth.y > kOverlapMargin && depth.z > kOverlapMargin) {
                overlaps.push_back(solids[i]->object().path() + " and " + solids[j]->object().path());
            }
        }
    }
    EXPECT_TRUE(overlaps.empty()) << "static colliders placed in one another:" << Join(overlaps);
}

} // namespace

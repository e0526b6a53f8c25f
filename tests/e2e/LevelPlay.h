#pragma once
// The real "GameScene" played through the player's own controls: stand
// somewhere, turn the eyes to a thing, press or hold a key. A game starts
// past the intro and the hook, or from any stored checkpoints.

#include "tests/support/EngineFixture.h"

#include "interaction/ActionObject.h"
#include "interaction/DirtCounter.h"
#include "interaction/Inventory.h"
#include "interaction/PlayerViewRay.h"

#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace level_play {

using namespace platform;

constexpr float kDt = 0.02f;
/// Where the player stands to take the mug from the storeroom's shelf.
constexpr Vec2 kMugStand{2.4f, -2.9f};

struct Level {
    std::unique_ptr<Engine> e = testing_support::MakeEngine();

    /// A game past the intro and the hook, with these checkpoints stored.
    explicit Level(const std::vector<const char*>& reached = {}) {
        e->prefs().SetInt("Intro", 1);
        e->prefs().SetInt("hookFree", 1);
        for (const char* key : reached) {
            e->prefs().SetInt(key, 1);
        }
        e->LoadSceneNow("GameScene");
        e->RunFrame(kDt);
    }
    /// An empty store: the intro, then the hook.
    struct Fresh {};
    explicit Level(Fresh) {
        e->LoadSceneNow("GameScene");
        e->RunFrame(kDt);
    }

    SceneObject* Find(const std::string& path) const { return testing_support::FindPath(*e, path); }
    SceneObject& Obj(const std::string& path) const { return testing_support::ObjectAt(*e, path); }
    game::ActionObject& Action(const std::string& path) const {
        return *Obj(path).GetComponent<game::ActionObject>();
    }
    SceneObject& player() const { return Obj("PlayerRoot/Player/FPSController"); }
    game::Inventory& inventory() const { return *player().GetComponent<game::Inventory>(); }
    game::PlayerViewRay& ray() const { return *player().GetComponent<game::PlayerViewRay>(); }
    game::DirtCounter& dirt() const {
        return *e->FindWithTag("GameManager")->GetComponent<game::DirtCounter>();
    }
    int Pref(const char* key) const { return e->prefs().GetInt(key, 0); }
    bool ColliderOn(const std::string& path) const {
        auto* c = Obj(path).GetComponent<Collider>();
        return c && c->enabled();
    }

    /// True when the player's body fits at (x, z): a ball of his width
    /// dropped from above the walls comes down on the floor, passing what
    /// hangs above his head, not on furniture, a wall or anything else fixed
    /// (loose things he pushes aside).
    bool RoomToStand(float x, float z) const {
        constexpr float kHead = 1.85f;
        LayerMask body = e->tags().Mask({"Player", "IgnorePlayerRaycast"});
        float from = 3.4f;
        for (int overhead = 0; overhead < 4; ++overhead) {
            auto hit = PhysicsOf(*e).SphereCast(Vec3(x, from, z), 0.35f, Vec3(0, -1, 0), from, ~body);
            if (!hit || hit->point.y < 0.25f || hit->rigidbody) {
                return true;
            }
            if (hit->collider->isQueryOnly()) {
                from = hit->point.y - 0.05f; // only rays see it (an open drawer's front): on below it
                continue;
            }
            Bounds b = hit->collider->bounds();
            if (b.center.y - b.extents.y < kHead) {
                return false; // it reaches down to where he stands
            }
            from = hit->point.y - 0.4f; // on below what hangs overhead
        }
        return false;
    }

    /// Stands the player at (x, z) and turns his eyes to a point.
    void StandAndLookAt(float x, float z, Vec3 at) {
        EXPECT_TRUE(RoomToStand(x, z)) << "no room to stand at " << x << ", " << z;
        player().transform().SetPosition(Vec3(x, 0.92f, z));
        e->RunFrame(kDt);
        Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/Eyes").transform().LookAt(at);
        e->RunFrame(kDt);
    }
    /// Stands the player at (x, z) and turns his eyes to an object.
    void StandAndLook(float x, float z, const std::string& path) {
        StandAndLookAt(x, z, Obj(path).transform().position());
    }
    /// Stands at (x, z) and takes the tool at `path` with E. A tool that lies
    /// in a closed box (the store's drawer) is let out first: E held on the
    /// box opens it.
    void TakeTool(float x, float z, const std::string& path) {
        SceneObject& tool = Obj(path);
        for (SceneObject* o : e->AllObjects()) {
            auto* box = o->GetComponent<game::ActionObject>();
            if (box && box->Box && box->LinkObject == &tool && !box->isOpen() && o->activeInHierarchy()) {
                StandAndLook(x, z, o->path());
                Hold(Key::E, box->TimeAction + 0.2f);
                EXPECT_TRUE(box->isOpen()) << o->path() << " did not open";
            }
        }
        StandAndLook(x, z, path);
        Tap(Key::E);
    }
    /// Takes the mug from the storeroom's shelf and steps
    /// into the doorway facing the hall, where it is thrown from.
    void TakeTheMugToTheStoreDoor() {
        StandAndLook(kMugStand.x, kMugStand.y, "Escape/Store/Mug");
        Tap(Key::E);
        StandAndLookAt(1.5f, -0.5f, Vec3(1.5f, 1.2f, 4.0f));
    }
    void Hold(Key key, float seconds) {
        e->input().KeyDown(key);
        testing_support::RunSeconds(*e, seconds, kDt);
        e->input().KeyUp(key);
        e->RunFrame(kDt);
    }
    void Tap(Key key) { Hold(key, 0.1f); }
    void Seconds(float s) { testing_support::RunSeconds(*e, s, kDt); }
    /// Runs frames until `done` holds or `seconds` have passed.
    bool RunUntil(float seconds, const std::function<bool()>& done) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) {
                return true;
            }
            e->RunFrame(kDt);
        }
        return done();
    }
};

} // namespace level_play

namespace level_play {

/// The digit that a figure of strokes shows: A top, B top right, C bottom
/// right, D bottom, E bottom left, F top left, G middle; '?' for none.
inline char Figure(const std::string& strokes) {
    static const std::pair<const char*, char> kFigures[] = {
        {"BC", '1'},     {"ABDEG", '2'}, {"ABCDG", '3'},   {"BCFG", '4'},   {"ACDFG", '5'},
        {"ACDEFG", '6'}, {"ABC", '7'},   {"ABCDEFG", '8'}, {"ABCDFG", '9'},
    };
    for (auto [figure, digit] : kFigures) {
        if (strokes == figure) {
            return digit;
        }
    }
    return '?';
}

/// The safe's code as it is scratched on the wall of the exit room.
inline std::string ReadTheCode(const Level& g) {
    std::string code;
    for (int digit = 0; digit < 6; ++digit) {
        std::string strokes;
        for (char k : std::string("ABCDEFG")) {
            if (g.Find("Escape/Exit/CodeNote/Digit" + std::to_string(digit) + "/" + k)) {
                strokes += k;
            }
        }
        code += Figure(strokes);
    }
    return code;
}

} // namespace level_play

#pragma once
// The player's rig from the game's content, spawned on a wide floor, for the
// player's behaviour tests: the real controller, mover, camera, audio source,
// touch look and phone controls, run by the engine frame by frame.

#include "tests/support/EngineFixture.h"

#include "player/DinamicJoystick.h"
#include "player/FirstPersonController.h"
#include "player/ForCamRotate.h"
#include "player/Rotation_Panel.h"

#include "platform/audio/AudioSource.h"
#include "platform/graphics/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <memory>

namespace player_tests {

/// One frame at the physics step: each RunFrame runs exactly one physics step.
using testing_support::kStep;

struct PlayerWorld {
    std::unique_ptr<platform::Engine> engine;
    platform::SceneObject* root = nullptr;
    platform::SceneObject* player = nullptr; // "FPSController"
    game::FirstPersonController* fpc = nullptr;
    platform::CharacterMover* mover = nullptr;
    game::ForCamRotate* look = nullptr;
    platform::Camera* camera = nullptr;

    platform::Input& input() { return engine->input(); }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kStep); }
    platform::Vec3 position() const { return player->transform().position(); }
};

/// A floor 60 units square with its top at y = 0, and the rig standing on it
/// at `at` (the rig root's position) in the given control mode. The start
/// sequence has not run yet: call Frames to run it.
inline PlayerWorld MakePlayerWorld(bool pcControls, platform::Vec3 at = platform::Vec3(0.0f)) {
    using namespace platform;
    PlayerWorld w;
    w.engine = testing_support::MakeEngine();
    SceneObject& floor = w.engine->CreateObject("Floor");
    floor.transform().SetPosition(Vec3(0, -0.5f, 0));
    floor.transform().SetLocalScale(Vec3(60, 1, 60));
    floor.AddComponent<BoxCollider>();
    w.root = &w.engine->Spawn("PlayerRig", at, Identity());
    w.player = &w.root->transform().Find("Player/FPSController")->object();
    w.fpc = w.player->GetComponent<game::FirstPersonController>();
    w.fpc->PcControls = pcControls;
    w.mover = w.player->GetComponent<CharacterMover>();
    w.look = w.player->GetComponent<game::ForCamRotate>();
    w.camera = w.player->GetComponentInChildren<Camera>();
    return w;
}

/// A box tagged and named as asked, as a trigger zone around `center`.
inline platform::SceneObject& MakeZone(platform::Engine& e, const char* name, const char* tag,
                                       platform::Vec3 center, platform::Vec3 size = platform::Vec3(4.0f)) {
    platform::SceneObject& z = e.CreateObject(name);
    if (tag) {
        z.SetTag(tag);
    }
    z.transform().SetPosition(center);
    z.transform().SetLocalScale(size);
    auto& c = z.AddComponent<platform::BoxCollider>();
    c.SetTrigger(true);
    return z;
}

} // namespace player_tests

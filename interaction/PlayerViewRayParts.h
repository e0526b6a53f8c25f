#pragma once
// What the look ray's sources share (PlayerViewRay.cpp: the look target, the
// held action and the code safe; PlayerViewRayTools.cpp: the tool in hand;
// PlayerViewRayCarry.cpp: carrying, throwing and putting). Only they include
// this.

#include "ambience/SoundEnder.h"
#include "interaction/ActionObject.h"
#include "interaction/ToolSounds.h"

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

namespace game::look_ray {

using namespace platform;

// The usable tags of the look ray.
inline constexpr const char* kThrowing = "Throwing";
inline constexpr const char* kActionObject = "ActionObject";
inline constexpr const char* kTools = "Tools";
inline constexpr const char* kGrabedDirt = "GrabedDirt";
inline constexpr const char* kPasswordButton = "PasswordButton";

inline bool IsUsable(const SceneObject& o) {
    return o.CompareTag(kThrowing) || o.CompareTag(kActionObject) || o.CompareTag(kTools) ||
           o.CompareTag(kGrabedDirt) || o.CompareTag(kPasswordButton);
}

inline void SetActive(SceneObject* o, bool on) {
    if (o) {
        o->SetActive(on);
    }
}

inline game::ActionObject* TargetOf(SceneObject* o) {
    return o ? o->GetComponent<ActionObject>() : nullptr;
}

inline ToolSounds* ToolSoundsOf(Engine& e) {
    SceneObject* holder = e.FindWithTag("ToolsPoint");
    return holder ? holder->GetComponent<ToolSounds>() : nullptr;
}

inline Animator* ToolHolderAnimator(Engine& e) {
    SceneObject* holder = e.FindWithTag("ToolsPoint");
    return holder ? holder->GetComponent<Animator>() : nullptr;
}

inline void SetUniformScale(SceneObject& o, float s) {
    o.transform().SetLocalScale(Vec3(s));
}

// Lets a held object go back to the physics world.
inline void Release(SceneObject& o) {
    if (auto* body = o.GetComponent<Rigidbody>()) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
    }
    if (auto* collider = o.GetComponent<Collider>()) {
        collider->SetEnabled(true);
    }
}

// Takes a loose object out of the physics world into the hand.
inline void Hold(SceneObject& o) {
    if (auto* body = o.GetComponent<Rigidbody>()) {
        body->SetKinematic(true);
        body->SetUseGravity(false);
    }
    if (auto* collider = o.GetComponent<Collider>()) {
        collider->SetEnabled(false);
    }
}

inline void AttachTo(SceneObject& o, SceneObject& point) {
    o.transform().SetParent(&point.transform());
    o.transform().SetPositionAndRotation(point.transform().position(), point.transform().rotation());
}

inline void PlayPickupSound(SceneObject* o) {
    if (o) {
        if (auto* s = o->GetComponent<SoundEnder>()) {
            s->SoundOn();
        }
    }
}

} // namespace game::look_ray

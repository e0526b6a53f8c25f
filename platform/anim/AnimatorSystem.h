#pragma once
// Advances the scene's animators once per frame (step 7 of the frame order).
// Created on first use with engine.Require<AnimatorSystem>(); every animator
// joins it when created.

#include "platform/scene/Engine.h"

#include <vector>

namespace platform {

class Animator;

class AnimatorSystem : public EngineSystem {
public:
    explicit AnimatorSystem(Engine& engine) : engine_(engine) {}
    ~AnimatorSystem() override;
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

    void Add(Animator& a);
    void Remove(Animator& a);

    /// Every enabled animator on an active object advances by `dt` seconds
    /// of game time, in the order they were created. Animators created by an
    /// event during the step start with the next frame.
    void Animate(float dt);

    Engine& engine() const { return engine_; }

private:
    Engine& engine_;
    std::vector<Animator*> animators_; // nulls are removed after each step
    bool stepping_ = false;
};

} // namespace platform

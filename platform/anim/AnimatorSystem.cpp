/*
 * Keeps the list of animators to step in agreement with each animator's own back pointer,
 * including when they are added or removed during a step.
 */
#include "platform/anim/AnimatorSystem.h"

#include "platform/anim/Animator.h"

#include <algorithm>

namespace platform {

AnimatorSystem::~AnimatorSystem() {
    for (Animator* a : animators_) {
        if (a) {
            a->system_ = nullptr;
        }
    }
}

void AnimatorSystem::Add(Animator& a) {
    if (a.system_ == this) {
        return;
    }
    a.system_ = this;
    animators_.push_back(&a);
}

void AnimatorSystem::Remove(Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it != animators_.end()) {
        *it = nullptr;
    }
    a.system_ = nullptr;
    // Mid-step the slot is only nulled, because erasing it would shift later animators down and
    // Animate's index loop would skip one.
    if (!stepping_) {
        std::erase(animators_, nullptr);
    }
}

void AnimatorSystem::Animate(float dt) {
    stepping_ = true;
    std::size_t count = animators_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Animator* a = animators_[i];
        if (a && a->isActiveAndEnabled()) {
            a->Advance(dt);
        }
    }
    stepping_ = false;
    std::erase(animators_, nullptr);
}

} // namespace platform

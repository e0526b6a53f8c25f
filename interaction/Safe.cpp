/*
 * Checks a six-digit code one digit at a time. Number must be set before EnterPass runs, which
 * compares it with the entry of CorrectPassword at IndexPass. A match moves IndexPass on and a
 * miss sends it back to 0. The sixth match fires the animator trigger, after which further digits
 * are ignored.
 */
#include "interaction/Safe.h"

#include "platform/anim/Animator.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <string>

namespace game {

void Safe::Reflect(platform::TypeBuilder<Safe>& t) {
    t.Field("m_Animator", &Safe::m_Animator)
        .Field("CorrectPassword", &Safe::CorrectPassword)
        .Field("EnterPassword", &Safe::EnterPassword)
        .Field("IndexPass", &Safe::IndexPass)
        .Field("Number", &Safe::Number);
    t.Operation("EnterPass", &Safe::EnterPass);
}

void Safe::onCreated() {
    m_Animator = object().GetComponent<platform::Animator>();
    if (CorrectPassword.size() != kCodeLength || EnterPassword.size() != kCodeLength) {
        platform::Log::Error("Safe on \"" + object().path() + "\": the code and the typed digits need " +
                             std::to_string(kCodeLength) + " entries each (CorrectPassword has " +
                             std::to_string(CorrectPassword.size()) + ", EnterPassword " +
                             std::to_string(EnterPassword.size()) + ")");
        // Resizing keeps the leading entries: a code of four gets two zeros at the end, one of
        // eight loses its last two.
        CorrectPassword.resize(kCodeLength, 0);
        EnterPassword.resize(kCodeLength, 0);
    }
}

void Safe::EnterPass() {
    // Open already: further presses are ignored, nothing is written past the code.
    if (IndexPass < 0 || IndexPass >= kCodeLength ||
        static_cast<std::size_t>(IndexPass) >= CorrectPassword.size() ||
        static_cast<std::size_t>(IndexPass) >= EnterPassword.size()) {
        return;
    }
    const auto i = static_cast<std::size_t>(IndexPass);
    // Stored before the comparison, so a wrong digit stays in EnterPassword until that position is
    // typed again.
    EnterPassword[i] = Number;
    if (CorrectPassword[i] == Number) {
        IndexPass += 1;
        if (IndexPass == kCodeLength) {
            platform::Log::Info("Password Entered");
            if (m_Animator) {
                m_Animator->SetTrigger("Do");
            }
        }
    } else {
        // A wrong digit is not the start of a new try.
        IndexPass = 0;
    }
}

UNHOOKED_REGISTER(Safe);

} // namespace game

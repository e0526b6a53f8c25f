#pragma once
// The code safe: six digits typed on nine buttons ("Btn1".."Btn9"). Each
// correct digit moves the cursor on; a wrong one sends it back to the start
// and is not taken as the first digit of a new try. The sixth correct digit
// fires the animator trigger "Do" and the safe opens.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <vector>

namespace platform {
class Animator;
}

namespace game {

class Safe : public platform::Behaviour {
public:
    static constexpr int kCodeLength = 6;

    platform::Ref<platform::Animator> m_Animator; ///< trigger "Do" opens the door of the safe
    std::vector<int> CorrectPassword;         ///< the code, six digits 1..9
    std::vector<int> EnterPassword;           ///< the digits typed, by position
    int IndexPass = 0;                        ///< digits typed correctly in a row, 0..6
    int Number = 0;                           ///< the digit being typed

    /// Takes Number as the next digit.
    void EnterPass();

    void onCreated() override;

    static void Reflect(platform::TypeBuilder<Safe>& t);
};

} // namespace game

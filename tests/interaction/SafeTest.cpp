// The code safe: digits typed in order open it; a wrong digit sends the
// cursor back and does not start a new try.

#include "tests/interaction/ObjectsWorld.h"

#include "interaction/Safe.h"

#include "platform/anim/Animator.h"

#include <vector>

using namespace platform;
using namespace objects_tests;

namespace {

/// Presses the digits; returns the press (1-based) at which the safe opened, or 0.
int TypeCode(World& w, game::Safe& safe, const std::vector<int>& digits) {
    auto* anim = w.Obj("Safe").GetComponent<Animator>();
    int opened = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The digit goes into Number first, because EnterPass takes no argument and works on that
        // field.
        safe.Number = digits[i];
        safe.EnterPass();
        EXPECT_LE(safe.IndexPass, game::Safe::kCodeLength);
        // The animator needs a frame to act on the press. Without it the opening would be credited
        // to a later digit.
        w.Frames(1);
        // Keeps the first press that opened the safe: eight digits starting with the code give 6,
        // not 8.
        if (!opened && anim->IsInState("Opened")) {
            opened = static_cast<int>(i) + 1;
        }
    }
    return opened;
}

} // namespace

TEST(Safe, OpensOnTheSixthCorrectDigitInARow) {
    struct Case {
        const char* what;
        std::vector<int> digits; // code 3 1 4 1 5 9
        int opensAt;
        int cursor;
    };
    // In the third row the 3 at the third press is wrong and sets the cursor to 0 without counting
    // as a first digit. The 1, 4, 1, 5 and 9 after it are each compared with 3 and fail, so the
    // cursor ends at 0.
    const std::vector<Case> cases = {
        {"the code", {3, 1, 4, 1, 5, 9}, 6, 6},
        {"five right, a wrong sixth, then the code", {3, 1, 4, 1, 5, 2, 3, 1, 4, 1, 5, 9}, 12, 6},
        {"a wrong digit equal to the first is not a new start", {3, 1, 3, 1, 4, 1, 5, 9}, 0, 0},
        {"after that wrong digit the code from the next press", {3, 1, 3, 3, 1, 4, 1, 5, 9}, 9, 6},
        {"wrong first digit", {1, 3, 1, 4, 1, 5, 9}, 7, 6},
        {"five right only", {3, 1, 4, 1, 5}, 0, 5},
        {"presses after opening are ignored", {3, 1, 4, 1, 5, 9, 2, 7}, 6, 6},
    };
    for (const Case& c : cases) {
        World w = LoadWorld();
        auto& safe = *w.Obj("Safe").GetComponent<game::Safe>();
        EXPECT_EQ(TypeCode(w, safe, c.digits), c.opensAt) << c.what;
        EXPECT_EQ(safe.IndexPass, c.cursor) << c.what;
        // The list keeps its six places whether five digits were typed or twelve.
        EXPECT_EQ(safe.EnterPassword.size(), 6u) << c.what;
    }
}

TEST(Safe, RemembersTheDigitsTypedByPosition) {
    World w = LoadWorld();
    auto& safe = *w.Obj("Safe").GetComponent<game::Safe>();
    TypeCode(w, safe, {3, 1, 7});
    // The wrong 7 stays in the third place although the cursor has gone back to 0; places not yet
    // typed hold 0.
    EXPECT_EQ(safe.EnterPassword, (std::vector<int>{3, 1, 7, 0, 0, 0}));
    EXPECT_EQ(safe.IndexPass, 0);
}

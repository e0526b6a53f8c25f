// The tool sounds the tool animations start, and how the look ray and the
// clip lengths stop them.

#include "tests/interaction/LookRayRoom.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lookray_tests {
namespace {

using platform::Key;

// Calls the sound operations that tool animations trigger, and checks which of the objects under
// Sounds are active afterwards. A sound counts as playing while its object is active. The tests
// cover how a sound starts, how releasing the action key stops the looping ones, and how the end
// of a key or pickaxe clip switches everything off. The last test leaves the tool holder aside and
// checks the pickup and click sounds that a press on an object starts.
const std::vector<std::string> kSounds{"ShovelSound",   "SpoonSound",   "KeySound",
                                       "WoodFileSound", "PickAxeSound", "ScrewDriverSound"};

struct Holder {
    Room room;
    game::ToolSounds* sounds = nullptr;
    bool On(const std::string& s) { return room.Obj("Sounds/" + s).activeSelf(); }
};

// Runs one frame before handing the room over, so that start-up work is done when a test reads the
// links to the player and the look ray.
Holder MakeHolder() {
    Holder h{LoadRoom(true)};
    h.room.Frames(1);
    h.sounds = h.room.Obj("ToolsPoint").GetComponent<game::ToolSounds>();
    return h;
}

TEST(ToolSounds, FindsThePlayersLookRay) {
    Holder h = MakeHolder();
    EXPECT_EQ(h.sounds->Player, h.room.player);
    EXPECT_EQ(h.sounds->playerViewRay, h.room.ray);
}

TEST(ToolSounds, EachEventSwitchesOnItsSoundAndFileAndScrewdriverOnlyWhileHeld) {
    struct Case {
        const char* op;
        const char* sound;
        bool needsHeldAction;
    };
    const std::vector<Case> cases{
        {"ShovelSnd", "ShovelSound", false},    {"SpoonSnd", "SpoonSound", false},
        {"KeySnd", "KeySound", false},          {"PickAxeSnd", "PickAxeSound", false},
        {"WoodFileSnd", "WoodFileSound", true}, {"ScrewDriverSnd", "ScrewDriverSound", true},
    };
    for (const Case& c : cases) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.op) + (held ? " held" : " released"));
            Holder h = MakeHolder();
            // Sets the flag directly, so no tool or target is needed to stand for a held action.
            h.room.ray->isPressed = held;
            ASSERT_TRUE(h.sounds->CallOperation(c.op));
            for (const std::string& s : kSounds) {
                // WoodFileSnd, for example, must leave all six sounds off when released and turn
                // on WoodFileSound alone when held, while ShovelSnd gives ShovelSound in both
                // runs.
                bool expected = s == c.sound && (held || !c.needsHeldAction);
                EXPECT_EQ(h.On(s), expected) << s;
            }
        }
    }
}

TEST(ToolSounds, ReleaseSilencesTheLoopsButAPickAxeBlowPlaysOut) {
    Holder h = MakeHolder();
    Room& r = h.room;
    r.Take("Spoon");
    r.Aim("DigWall");
    // A real press, because the file and screwdriver sounds start only while the action is held,
    // and the release below must have something to end.
    r.Press(Key::E);
    ASSERT_TRUE(r.ray->isPressed);
    // The operations are called whatever tool is in hand. KeySnd is left out, so KeySound is
    // expected to be off from start to finish.
    for (const char* op : {"ShovelSnd", "SpoonSnd", "WoodFileSnd", "ScrewDriverSnd", "PickAxeSnd"}) {
        h.sounds->CallOperation(op);
    }
    r.Release(Key::E);
    for (const std::string& s : kSounds) {
        EXPECT_EQ(h.On(s), s == "PickAxeSound") << s;
    }
}

TEST(ToolSounds, KeyAndPickAxeSoundsStopEverythingWhenTheirClipEnds) {
    for (const char* which : {"Key", "PickAxe"}) {
        SCOPED_TRACE(which);
        Holder h = MakeHolder();
        const std::string sound = std::string(which) + "Sound";
        // The shovel sound serves as a bystander: it must go off too when the other clip ends.
        h.sounds->ShovelSnd();
        h.sounds->CallOperation(std::string(which) + "Snd");
        // The randomiser has put the clip it chose on the source.
        auto* source = h.room.Obj("Sounds/" + sound).GetComponent<platform::AudioSource>();
        ASSERT_NE(source->clip, nullptr);
        float length = source->clip->length();
        // Keeps the first wait, length minus 0.1, clearly above zero.
        ASSERT_GT(length, 0.2f);
        // The two checks lie 0.1 seconds on either side of the clip's end: a clip of 1 second is
        // looked at after 0.9 and after 1.1.
        h.room.Seconds(length - 0.1f);
        EXPECT_TRUE(h.On(sound));
        EXPECT_TRUE(h.On("ShovelSound"));
        h.room.Seconds(0.2f);
        for (const std::string& s : kSounds) {
            EXPECT_FALSE(h.On(s)) << s;
        }
    }
}

TEST(PickupSounds, TakingGrabbingAndPressingPlayTheObjectsOwnSound) {
    struct Case {
        const char* aim;
        const char* sound;
    };
    const std::vector<Case> cases{
        {"Spoon", "ToolPickup"},
        {"Crate", "CratePickup"},
        {"DirtHeap/DirtPiece", "DirtPickup"},
        {"Btn3", "Click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aim);
        Room r = LoadRoom(true);
        r.Aim(c.aim);
        // Shows that aiming alone starts nothing, so the sound found below comes from the press.
        ASSERT_FALSE(r.Obj(std::string("Sounds/") + c.sound).activeSelf());
        r.Press(Key::E);
        EXPECT_TRUE(r.Obj(std::string("Sounds/") + c.sound).activeSelf());
    }
}

} // namespace
} // namespace lookray_tests

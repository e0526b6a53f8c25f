// A played game written down by the recorder and read back as an input
// script: the replay must latch the same input on the same frames, with the
// same frame times and the same sums of mouse motion, bit for bit.

#include "platform/input/InputRecorder.h"
#include "platform/input/InputScript.h"
#include "platform/reflect/FieldCodec.h"

#include <gtest/gtest.h>

#include <sstream>

using platform::ContentError;
using platform::Input;
using platform::InputRecorder;
using platform::InputScript;
using platform::Key;
using platform::MouseButton;
using platform::Vec2;

namespace {

// What one frame latched: enough to tell two runs apart.
struct Latched {
    // Key numbers in rising order, so equal sets of keys give equal lists.
    std::vector<int> held, pressed, released;
    bool leftDown = false, leftPressed = false, rightHeld = false;
    bool padA = false, padUpPressed = false, focusLost = false;
    Vec2 motion{0.0f};
    Vec2 position{0.0f};
    // Kept in the order of arrival, so a replay that swaps two events does not compare equal.
    std::vector<std::tuple<int, int, float, float>> pointers; // kind, id, x, y
    float frameTime = 0.0f;
    // Compares member by member with no tolerance for the floats: a motion sum that is off in its
    // last bit makes the frames differ.
    bool operator==(const Latched&) const = default;
};

// Reads the state after BeginFrame. The frame time comes from the caller, since it is not asked of
// the Input, and is stored beside the rest so that a single comparison covers both.
Latched Latch(const Input& in, float frameTime) {
    Latched l;
    // Starts at 1 and so passes over the key with the value 0.
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        Key key = static_cast<Key>(k);
        if (in.GetKey(key)) {
            l.held.push_back(k);
        }
        if (in.GetKeyDown(key)) {
            l.pressed.push_back(k);
        }
        if (in.GetKeyUp(key)) {
            l.released.push_back(k);
        }
    }
    l.leftDown = in.GetMouseButton(MouseButton::Left);
    l.leftPressed = in.GetMouseButtonDown(MouseButton::Left);
    l.rightHeld = in.GetMouseButton(MouseButton::Right);
    l.padA = in.GetGamepadButton(platform::GamepadButton::A);
    l.padUpPressed = in.GetGamepadButtonDown(platform::GamepadButton::DPadUp);
    l.focusLost = in.focusLost();
    l.motion = in.mouseDelta();
    l.position = in.mousePosition();
    for (const auto& e : in.pointerEvents()) {
        l.pointers.emplace_back(static_cast<int>(e.kind), e.id, e.position.x, e.position.y);
    }
    l.frameTime = frameTime;
    return l;
}

// A person at the window, frame by frame: uneven frame times, motion that
// does not add up evenly in floats, a finger, a press and release within one
// frame, the gamepad, a window resize and the window losing focus with keys held.
using Frame = std::function<void(Input&)>;
// Each entry is a frame time and the events that arrive before that frame is latched. The state
// carries over from one entry to the next, so their order matters.
const std::vector<std::pair<float, Frame>> kPlayed = {
    {0.0f, [](Input& in) { in.MousePosition({640, 360}); }},
    {0.0171f, [](Input& in) {
         in.KeyDown(Key::W);
         // Two motions in one frame, with values floats cannot hold exactly. The replay must
         // arrive at the very same sum.
         in.MouseMotion({1.0f / 3.0f, -0.7f});
         in.MouseMotion({0.2f, 1.3f});
     }},
    {0.0169f, [](Input& in) {
         in.KeyDown(Key::LeftShift);
         in.MouseButtonDown(MouseButton::Right);
         in.PointerDown(1, {100.25f, 80.5f});
     }},
    {1.0f / 30.0f, [](Input& in) {
         // Pressed and released before the frame is latched, so E must show both edges without
         // being held.
         in.KeyDown(Key::E);
         in.KeyUp(Key::E);
         in.PointerMove(1, {90.125f, 81.0f});
     }},
    {0.1f, [](Input& in) {
         in.GamepadButtonDown(platform::GamepadButton::A);
         in.GamepadButtonDown(platform::GamepadButton::DPadUp);
     }},
    {0.02f, [](Input& in) {
         // W has been down since the second frame, so this is a repeated press, followed at once
         // by the loss of focus.
         in.KeyDown(Key::W);
         in.FocusLost();
     }},
    {0.0175f, [](Input& in) {
         // Losing focus in the frame before has already let go of the pad, so this reports a
         // button up that is no longer held.
         in.GamepadButtonUp(platform::GamepadButton::DPadUp);
         in.ReleaseAll();
     }},
    {0.016f, [](Input& in) {
         in.MouseButtonDown(MouseButton::Left);
         in.PointerDown(0, {3, 4});
     }},
    {0.0165f, [](Input& in) {
         in.MouseButtonUp(MouseButton::Left);
         in.PointerUp(0, {3, 4});
     }},
};

TEST(InputRecorder, AReplayLatchesWhatWasPlayedFrameForFrame) {
    std::ostringstream file;
    InputScript::Start start;
    start.seed = 4242;
    // The space checks that the path is read back whole, though script lines are otherwise split
    // into words.
    start.scene = "my scenes/Cell Test.json";
    start.controls = "touch";
    // A whole number, a fraction and a string must come back as equal values. The "#" in a name
    // and in a value must not be taken for the start of a script comment.
    start.prefs = {{"hookFree", 1}, {"looksens", 2.5f}, {"note # with a hash", std::string("a #b")}};
    start.screen = glm::ivec2(1280, 720);

    Input played;
    std::vector<Latched> seen;
    {
        InputRecorder recorder(file, start);
        // The recorder hears only what is reported while it is attached, so it goes on before the
        // first event.
        played.SetObserver(&recorder);
        for (size_t i = 0; i < kPlayed.size(); ++i) {
            // The order within a frame is fixed: the events go in, EndFrame closes the frame in
            // the recording with its time and window size, and BeginFrame latches it. An event
            // after EndFrame would land in the next recorded frame.
            kPlayed[i].second(played);
            // The window is made smaller before the fifth frame.
            recorder.EndFrame(kPlayed[i].first, i >= 4 ? 800 : 1280, i >= 4 ? 600 : 720);
            played.BeginFrame();
            seen.push_back(Latch(played, kPlayed[i].first));
        }
        EXPECT_EQ(recorder.frames(), static_cast<std::int64_t>(kPlayed.size()));
        // The recorder dies at the end of this block while the Input lives on, so it is detached
        // first to leave no dangling pointer.
        played.SetObserver(nullptr);
    }

    InputScript replay = InputScript::Parse(file.str(), "run.txt");
    EXPECT_EQ(replay.start().seed, 4242u);
    EXPECT_EQ(replay.start().scene, "my scenes/Cell Test.json");
    EXPECT_EQ(replay.start().controls, "touch");
    EXPECT_EQ(replay.start().prefs, start.prefs);
    // The size at the start stays as it was given, even though the recording later makes the
    // window smaller.
    EXPECT_EQ(replay.start().screen, glm::ivec2(1280, 720));
    EXPECT_EQ(replay.recordedFrames(), static_cast<std::int64_t>(kPlayed.size()));

    Input in;
    for (size_t i = 0; i < kPlayed.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // The 1/60 passed in is the run's own frame time. The value returned must be the recorded
        // one instead, and Latch compares it with what was played.
        float dt = replay.FeedFrame(in, 1.0f / 60.0f);
        in.BeginFrame();
        EXPECT_EQ(Latch(in, dt), seen[i]);
        EXPECT_EQ(replay.screen(), i >= 4 ? glm::ivec2(800, 600) : glm::ivec2(1280, 720));
    }
    // Past its end a recording feeds nothing and the run's own frame time holds.
    EXPECT_EQ(replay.FeedFrame(in, 0.02f), 0.02f);
    in.BeginFrame();
    EXPECT_TRUE(in.pointerEvents().empty());
    EXPECT_TRUE(replay.finished());
}

TEST(InputRecorder, ARecordingsStartAndFramesAreChecked) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text is a whole script, and the message is the beginning of the error expected for it,
    // so some leave out the end.
    const Case cases[] = {
        {"tap E\nseed 3\n", "run.txt:2: \"seed\" belongs at the start of a recording, before any input"},
        {"seed -1\n", "run.txt:1: the seed must be a whole number from 0 to 4294967295, not \"-1\""},
        {"seed 99999999999\n", "run.txt:1: the seed must be a whole number"},
        {"controls mouse\n", "run.txt:1: the controls must be \"touch\" or \"desktop\", not \"mouse\""},
        {"prefs {\"values\":{}}\n", "run.txt:1: the stored preferences cannot be read: \"version\" must be 1"},
        {"prefs {nope\n", "run.txt:1: the stored preferences cannot be read: it is not valid JSON"},
        {"frame\n", "run.txt:1: expected \"frame SECONDS\""},
        {"frame 1.5\n", "run.txt:1: \"1.5\" is not a frame time of 0 to 1 seconds"},
        {"frame -0.01\n", "run.txt:1: \"-0.01\" is not a frame time of 0 to 1 seconds"},
        {"release keys\n", "run.txt:1: expected \"release all\", not \"release keys\""},
        {"focus gained\n", "run.txt:1: expected \"focus lost\", not \"focus gained\""},
        {"pad down Z\n", "run.txt:1: unknown gamepad button \"Z\""},
        {"pad press A\n", "run.txt:1: expected \"pad down BUTTON\" or \"pad up BUTTON\", not \"pad press\""},
        {"screen 0 720\n", "run.txt:1: a screen must be 1 to 100000 pixels wide and high"},
        {"screen 1280\n", "run.txt:1: expected \"screen WIDTH HEIGHT\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            InputScript::Parse(c.text, "run.txt");
            ADD_FAILURE() << "no error";
        } catch (const ContentError& e) {
            // Finding the text at position 0 and nowhere else makes this a test for how the
            // message starts.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(InputRecorder, FramesMixWithWaitsOfAHandWrittenScript) {
    // A hand-edited recording: a wait of two frames of the run's own time,
    // then recorded frames again.
    InputScript s = InputScript::Parse("key down W\nframe 0.05\nwait 2\ntap E\nframe 0.25\n", "edit.txt");
    Input in;
    // Traced call by call: the first presses W and ends at "frame 0.05", the next two are the wait
    // and return the 0.01 passed in, and the fourth taps E and ends at "frame 0.25".
    EXPECT_EQ(s.FeedFrame(in, 0.01f), 0.05f);
    EXPECT_EQ(s.FeedFrame(in, 0.01f), 0.01f);
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyDown(Key::E));
    EXPECT_EQ(s.FeedFrame(in, 0.01f), 0.01f);
    // No BeginFrame ran after the third call, so the next one latches the events of both calls;
    // the tap of E is among them.
    EXPECT_EQ(s.FeedFrame(in, 0.01f), 0.25f);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::E));
    // Counts the "frame" lines of the script, not the four frames that were fed.
    EXPECT_EQ(s.recordedFrames(), 2);
}

} // namespace

/*
 * Checks the input script from its text to its effect on the input. The parse tests look at the
 * commands that come out of single lines, and at the errors, which must name the file, the line
 * and the problem. The timing tests send whole scripts through RunScript, which feeds an Input
 * frame by frame and notes on which frames something happened. In each frame FeedFrame has to come
 * before BeginFrame, because the events it reports are seen only once they are latched.
 */
#include "platform/input/InputScript.h"
#include "platform/reflect/FieldCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>

using platform::ContentError;
using platform::Input;
using platform::InputScript;
using platform::Key;
using platform::MouseButton;
using platform::Vec2;
using Kind = InputScript::Command::Kind;

namespace {

TEST(InputScriptParse, GoodLines) {
    struct Case {
        const char* line;
        Kind kind;
        // Looks only at the fields that matter for the kind of command in this case.
        std::function<void(const InputScript::Command&)> check;
    };
    const Case cases[] = {
        {"key down W", Kind::KeyDown, [](auto& c) { EXPECT_EQ(c.key, Key::W); }},
        {"  key   up\tLeftShift  ", Kind::KeyUp, [](auto& c) { EXPECT_EQ(c.key, Key::LeftShift); }},
        {"key down Escape # leave the menu", Kind::KeyDown, [](auto& c) { EXPECT_EQ(c.key, Key::Escape); }},
        {"tap E", Kind::Tap, [](auto& c) { EXPECT_EQ(c.key, Key::E); }},
        {"hold Space for 12 frames", Kind::Hold,
         [](auto& c) {
             EXPECT_EQ(c.key, Key::Space);
             EXPECT_FALSE(c.duration.seconds);
             EXPECT_EQ(c.duration.frames, 12);
         }},
        {"hold W for 0.5s", Kind::Hold, [](auto& c) { EXPECT_DOUBLE_EQ(c.duration.secondsValue, 0.5); }},
        {"mouse move -12.5 4", Kind::MouseMove, [](auto& c) { EXPECT_EQ(c.vec, Vec2(-12.5f, 4.0f)); }},
        {"mouse position 640 360", Kind::MousePosition, [](auto& c) { EXPECT_EQ(c.vec, Vec2(640, 360)); }},
        {"mouse down right", Kind::MouseDown, [](auto& c) { EXPECT_EQ(c.button, MouseButton::Right); }},
        {"mouse up middle", Kind::MouseUp, [](auto& c) { EXPECT_EQ(c.button, MouseButton::Middle); }},
        {"pointer down 1 120 80.5", Kind::PointerDown,
         [](auto& c) {
             EXPECT_EQ(c.pointerId, 1);
             EXPECT_EQ(c.vec, Vec2(120.0f, 80.5f));
         }},
        {"pointer move 0 1 2", Kind::PointerMove, [](auto& c) { EXPECT_EQ(c.pointerId, 0); }},
        {"pointer up 3 1 2", Kind::PointerUp, [](auto& c) { EXPECT_EQ(c.pointerId, 3); }},
        {"wait 30", Kind::Wait, [](auto& c) { EXPECT_EQ(c.duration.frames, 30); }},
        {"wait 1 frame", Kind::Wait, [](auto& c) { EXPECT_EQ(c.duration.frames, 1); }},
        {"wait 30 frames", Kind::Wait, [](auto& c) { EXPECT_EQ(c.duration.frames, 30); }},
        {"wait 1.5s", Kind::Wait,
         [](auto& c) {
             EXPECT_TRUE(c.duration.seconds);
             EXPECT_DOUBLE_EQ(c.duration.secondsValue, 1.5);
         }},
        {"wait 2 seconds", Kind::Wait, [](auto& c) { EXPECT_DOUBLE_EQ(c.duration.secondsValue, 2.0); }},
        {"wait 0.25 s", Kind::Wait, [](auto& c) { EXPECT_DOUBLE_EQ(c.duration.secondsValue, 0.25); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        InputScript s = InputScript::Parse(std::string("# a comment\n\n") + c.line + "\n", "t.txt");
        // Asserted, since the lines below index the first command.
        ASSERT_EQ(s.commands().size(), 1u);
        EXPECT_EQ(s.commands()[0].kind, c.kind);
        EXPECT_EQ(s.commands()[0].line, 3);
        c.check(s.commands()[0]);
    }
}

TEST(InputScriptParse, BadLinesNameTheFileLineAndProblem) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The expected texts are the beginnings of the messages; some stop before the list of
    // permitted forms that follows.
    const Case cases[] = {
        {"jump", "run.txt:2: unknown command \"jump\""},
        {"key down", "run.txt:2: expected \"key down|up KEY\""},
        {"key press W", "run.txt:2: expected \"key down KEY\" or \"key up KEY\", not \"key press\""},
        {"key down w", "run.txt:2: unknown key \"w\""},
        {"key down W S", "run.txt:2: unexpected \"S\" at the end of \"key down|up KEY\""},
        {"tap", "run.txt:2: expected \"tap KEY\""},
        {"hold W 3", "run.txt:2: expected \"hold KEY for N frames\" or \"hold KEY for Ns\""},
        {"hold W for 0", "run.txt:2: a hold must last longer than 0"},
        {"mouse move 3", "run.txt:2: expected \"mouse move DX DY\""},
        {"mouse move 3 x", "run.txt:2: \"x\" is not a number"},
        {"mouse move 3 1e99", "run.txt:2: \"1e99\" is not a number"},
        {"mouse down thumb", "run.txt:2: unknown mouse button \"thumb\" (left, right or middle)"},
        {"mouse click left", "run.txt:2: unknown mouse command \"click\""},
        {"pointer down 1 2", "run.txt:2: expected \"pointer down|move|up ID X Y\""},
        {"pointer down -1 2 3", "run.txt:2: a pointer id must be a whole number of 0 or more, not \"-1\""},
        {"pointer tap 1 2 3", "run.txt:2: unknown pointer command \"tap\""},
        {"wait", "run.txt:2: expected \"wait N frames\""},
        {"wait 1.5",
         "run.txt:2: \"1.5\" is not a whole number of frames of 0 or more (write \"1.5s\" for seconds)"},
        {"wait -3", "run.txt:2: \"-3\" is not a whole number of frames"},
        {"wait 3 minutes", "run.txt:2: unknown unit \"minutes\" (frames or s)"},
        {"wait -1s", "run.txt:2: \"-1\" is not a number of seconds of 0 or more"},
        {"wait 3 frames now", "run.txt:2: unexpected \"now\" at the end of \"wait N frames\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            InputScript::Parse(std::string("key down W\n") + c.line + "\nkey up W\n", "run.txt");
            ADD_FAILURE() << "no error";
        } catch (const ContentError& e) {
            // True only when the message begins with the expected text; on a mismatch the whole
            // message is printed.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(InputScriptParse, MissingFileNamesIt) {
    try {
        InputScript::Load("/nonexistent/run.txt");
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/run.txt"), std::string::npos) << e.what();
    }
}

TEST(InputScriptParse, LoadsAFile) {
    std::string path = (std::filesystem::temp_directory_path() / "unhooked-script-XXXXXX").string();
    // Replaces the X's in the string itself and creates the file, so the name is unique and path
    // holds the real one afterwards. The descriptor is not needed, as the text is written through
    // a stream.
    int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Load reads it. The lines end in "\r\n": a "\r" left on the word would make "E" an unknown
    // key.
    std::ofstream(path) << "tap E\r\nwait 2 frames\r\n";
    InputScript s = InputScript::Load(path);
    // Removed before the checks, so a failing one does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(s.commands().size(), 2u);
    EXPECT_EQ(s.commands()[1].duration.frames, 2);
    EXPECT_EQ(s.fileName(), path);
}

// Runs a script for `frames` frames of `dt` and records on which frames E
// was pressed, released and held, and the frames with mouse motion or
// pointer events.
struct Trace {
    std::vector<int> pressed, released, held, moved, pointers;
    // Stays -1 if the script does not finish within the frames that were run.
    int finishedAt = -1;
};

// Frames count from 0, and the script's first commands take effect in frame 0. The loop goes on
// after the script has finished, so events that come too late are still noted.
Trace RunScript(const std::string& text, int frames, float dt) {
    InputScript script = InputScript::Parse(text, "timing.txt");
    Input in;
    Trace t;
    for (int f = 0; f < frames; ++f) {
        script.FeedFrame(in, dt);
        in.BeginFrame();
        if (in.GetKeyDown(Key::E)) {
            t.pressed.push_back(f);
        }
        if (in.GetKeyUp(Key::E)) {
            t.released.push_back(f);
        }
        if (in.GetKey(Key::E)) {
            t.held.push_back(f);
        }
        if (in.mouseDelta() != Vec2(0.0f)) {
            t.moved.push_back(f);
        }
        if (!in.pointerEvents().empty()) {
            t.pointers.push_back(f);
        }
        // The check for a negative value keeps the first finished frame; later ones do not
        // overwrite it.
        if (t.finishedAt < 0 && script.finished()) {
            t.finishedAt = f;
        }
    }
    return t;
}

using Frames = std::vector<int>;

TEST(InputScriptTiming, FrameWaits) {
    // E goes down in frame 0 and the wait covers frames 0 to 2, so it comes up in frame 3. One
    // more frame puts the tap in frame 4, and "wait 0" lets the mouse move follow in that same
    // frame.
    Trace t =
        RunScript("key down E\nwait 3\nkey up E\nwait 1 frame\ntap E\nwait 0\nmouse move 1 0\n", 8, 0.02f);
    EXPECT_EQ(t.pressed, (Frames{0, 4}));
    // The tap in frame 4 is missing here: it is pressed and released before the frame is latched,
    // so it shows both edges but is never held.
    EXPECT_EQ(t.held, (Frames{0, 1, 2}));
    EXPECT_EQ(t.released, (Frames{3, 4}));
    EXPECT_EQ(t.moved, Frames{4}); // "wait 0" does not hold the script
    EXPECT_EQ(t.finishedAt, 4);
}

TEST(InputScriptTiming, SecondWaitsLandOnTheFirstFrameThatStartsAtOrAfterThem) {
    struct Case {
        float dt;
        const char* wait;
        int frame;
    };
    // The last field is the frame where the tap must land. With frames of 0.02 s, even a wait of
    // 0.001 s costs one whole frame, while "wait 0s" costs none.
    const Case cases[] = {
        {1.0f / 60.0f, "wait 1.5s", 90}, {0.0166667f, "wait 1.5s", 90},
        {0.1f, "wait 0.25s", 3}, // 0.2 is too early, 0.3 the first at or after
        {0.7f, "wait 2.1s", 3},  // 3 x 0.7f falls a hair short of 2.1: still frame 3
        {0.02f, "wait 0s", 0},           {0.02f, "wait 0.001s", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait + std::string(" at dt ") + std::to_string(c.dt));
        // Runs a little past the expected frame, so a tap that comes one or two frames late is
        // reported with its frame instead of as an empty list.
        Trace t = RunScript(std::string(c.wait) + "\ntap E\n", c.frame + 3, c.dt);
        EXPECT_EQ(t.pressed, Frames{c.frame});
    }
}

TEST(InputScriptTiming, WaitsAddUpAndMixUnits) {
    // 10 frames, then half a second at 0.05 s a frame (10 more), then 2 frames.
    Trace t = RunScript("wait 10\npointer down 1 5 5\nwait 0.5s\npointer up 1 5 5\nwait 2 frames\ntap E\n",
                        30, 0.05f);
    // The second event is at 10 + 0.5 / 0.05 = 20, and the tap follows two frames later at 22.
    // Each wait counts from the end of the one before, whatever its unit.
    EXPECT_EQ(t.pointers, (Frames{10, 20}));
    EXPECT_EQ(t.pressed, Frames{22});
}

TEST(InputScriptTiming, HoldsRunBesideTheScript) {
    // A hold does not stop the lines after it: the first mouse move shares frame 0 with the press,
    // the second comes in frame 1 while E is still down. The last wait then runs from frame 1 to
    // frame 11.
    Trace t = RunScript("hold E for 3 frames\nmouse move 0 1\nwait 1\nmouse move 0 1\nwait 10\n", 14, 0.02f);
    EXPECT_EQ(t.held, (Frames{0, 1, 2}));
    EXPECT_EQ(t.released, Frames{3});
    EXPECT_EQ(t.moved, (Frames{0, 1}));
    EXPECT_EQ(t.finishedAt, 11);

    // 0.1 s at 0.02 s a frame makes five held frames, 0 to 4.
    Trace s = RunScript("hold E for 0.1s\n", 10, 0.02f);
    EXPECT_EQ(s.held, (Frames{0, 1, 2, 3, 4}));
    // No command is left after frame 0, yet the script counts as finished only in frame 5, when
    // the hold has run out.
    EXPECT_EQ(s.finishedAt, 5);
}

} // namespace

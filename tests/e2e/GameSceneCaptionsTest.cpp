// Captions in the real "GameScene": the enemy's steps and voice are named at
// the bottom of the screen with the side they come from, fade after a few
// seconds, and show only as the setting (or the control mode) allows.

#include "tests/e2e/LevelPlay.h"

#include "ambience/Captions.h"
#include "enemy/HorseSounds.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/SoundCues.h"
#include "platform/graphics/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "player/FirstPersonController.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

namespace {

using namespace platform;
using level_play::Level;

constexpr const char* kLines[] = {"CaptionCanvas/Line0", "CaptionCanvas/Line1", "CaptionCanvas/Line2"};

// The line on screen that starts with `text`, if one does.
SceneObject* LineSaying(const Level& g, const std::string& text) {
    for (const char* path : kLines) {
        SceneObject& line = g.Obj(path);
        if (line.activeInHierarchy() && line.GetComponentInChildren<Text>()->text.rfind(text, 0) == 0) {
            return &line;
        }
    }
    return nullptr;
}

std::string TextOf(SceneObject* line) {
    return line ? line->GetComponentInChildren<Text>()->text : std::string("(none)");
}

// The player in the cell, his whole head turned to face `yaw` degrees (0 north, 90 east).
void Face(Level& g, float yaw) {
    auto* fpc = g.player().GetComponent<game::FirstPersonController>();
    fpc->LockRotateView = true;
    g.player().transform().SetRotation(Euler(0.0f, yaw, 0.0f));
    g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter").transform().SetLocalRotation(Identity());
    g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/Eyes").transform().SetLocalRotation(Identity());
    g.Seconds(0.1f);
}

// Every step of the enemy the player could hear, with how far it was.
struct StepEar : SoundCueListener {
    Level& g;
    std::vector<float> far, near;
    explicit StepEar(Level& level) : g(level) { g.e->Require<SoundCues>().AddListener(this); }
    ~StepEar() override { g.e->Require<SoundCues>().RemoveListener(this); }
    void OnSoundStarted(const SoundCue& cue) override {
        if (cue.clip->name().rfind("EnemyStep", 0) != 0) {
            return;
        }
        float d = glm::distance(MainCamera(*g.e)->transform().position(), cue.position);
        (d > 6.0f ? far : near).push_back(d);
    }
};

TEST(GameSceneCaptions, TheEnemysStepsAreNamedWhenNearWithTheSideTheyComeFrom) {
    Level g;
    // In the cell, looking east: the enemy's round comes down the hall on his left.
    Face(g, 90.0f);
    StepEar ear(g);
    ASSERT_TRUE(g.RunUntil(20.0f, [&] { return !ear.far.empty(); })) << "the enemy took no step";
    EXPECT_TRUE(ear.near.empty());
    EXPECT_EQ(LineSaying(g, "Heavy footsteps"), nullptr) << "steps far away are not named";

    ASSERT_TRUE(g.RunUntil(30.0f, [&] { return !ear.near.empty(); })) << "the enemy never came near";
    SceneObject* line = LineSaying(g, "Heavy footsteps");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(TextOf(line), "Heavy footsteps (left)");
    // The caption sits low on the screen.
    EXPECT_LT(line->GetComponent<RectTransform>()->screenRect().max.y, 720 * 0.25f);

    // Turned to the north, the same steps come from ahead.
    Face(g, 0.0f);
    ear.near.clear();
    ASSERT_TRUE(g.RunUntil(5.0f, [&] { return !ear.near.empty(); }));
    EXPECT_EQ(TextOf(LineSaying(g, "Heavy footsteps")), "Heavy footsteps (ahead)");
}

TEST(GameSceneCaptions, TheEnemysVoiceIsNamedWithItsSideThenFades) {
    Level g;
    Face(g, 0.0f);
    // The enemy a few steps to the right of the player, out of his way.
    Vec3 eye = MainCamera(*g.e)->transform().position();
    g.Obj("Enemy").transform().SetPosition(Vec3(eye.x + 2.5f, 0.0f, eye.z));
    g.Obj("Enemy").GetComponent<game::HorseSounds>()->Sound2();
    SceneObject* line = LineSaying(g, "The enemy grunts");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(TextOf(line), "The enemy grunts (right)");
    Text& text = *line->GetComponentInChildren<Text>();
    Image& back = *line->GetComponent<Image>();
    const float textAlpha = text.color.a;
    const float backAlpha = back.color.a;

    g.Seconds(2.3f); // still at full strength
    EXPECT_EQ(text.color.a, textAlpha);
    g.Seconds(0.7f); // half a second into the fade
    EXPECT_GT(text.color.a, 0.2f * textAlpha);
    EXPECT_LT(text.color.a, 0.8f * textAlpha);
    EXPECT_NEAR(back.color.a / backAlpha, text.color.a / textAlpha, 1e-4f);
    g.Seconds(0.6f);
    EXPECT_FALSE(line->activeInHierarchy());

    // Shown again, it comes back at full strength.
    g.Obj("Enemy").GetComponent<game::HorseSounds>()->Sound2();
    line = LineSaying(g, "The enemy grunts");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetComponentInChildren<Text>()->color.a, textAlpha);
}

TEST(GameSceneCaptions, TheSettingOrTheControlModeDecides) {
    struct Case {
        const char* name;
        std::optional<int> setting; // "settings.captions", absent when none
        bool desktop;
        bool shown;
    };
    const Case cases[] = {
        {"desktop, no setting", std::nullopt, true, true},
        {"phone, no setting", std::nullopt, false, false},
        {"desktop, off", 0, true, false},
        {"phone, on", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level g;
        if (c.setting) {
            g.e->prefs().SetInt(game::Captions::kPreference, *c.setting);
        }
        g.player().GetComponent<game::FirstPersonController>()->PcControls = c.desktop;
        g.Obj("Enemy").GetComponent<game::HorseSounds>()->Sound4();
        EXPECT_EQ(LineSaying(g, "The enemy growls") != nullptr, c.shown);
    }
    // Turned off while a caption shows, it goes at once.
    Level g;
    g.Obj("Enemy").GetComponent<game::HorseSounds>()->Sound4();
    ASSERT_NE(LineSaying(g, "The enemy growls"), nullptr);
    g.e->prefs().SetInt(game::Captions::kPreference, 0);
    g.e->RunFrame(level_play::kDt);
    EXPECT_EQ(LineSaying(g, "The enemy growls"), nullptr);
}

TEST(GameSceneCaptions, TheStormTheMugAndTheToolsAreNamedAsThePlayerMeetsThem) {
    struct Case {
        const char* name;
        std::function<void(Level&)> play;
        const char* caption;
    };
    const Case cases[] = {
        {"the thunder rolls (every 3 to 20 s)", [](Level&) {}, "Thunder"},
        {"a mug thrown into the hall",
         [](Level& g) {
             g.Obj("Enemy").SetActive(false);
             g.TakeTheMugToTheStoreDoor();
             g.Tap(Key::G);
         },
         "A mug shatters"},
        {"the spoon on the soft wall",
         [](Level& g) {
             g.Obj("Enemy").SetActive(false);
             g.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
             g.Tap(Key::E);
             g.StandAndLook(-1.3f, -2.1f, "Escape/Cell/DigWall");
             g.e->input().KeyDown(Key::E);
         },
         "The spoon scrapes stone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level g;
        c.play(g);
        EXPECT_TRUE(g.RunUntil(25.0f, [&] { return LineSaying(g, c.caption) != nullptr; }));
    }
}

TEST(GameSceneCaptions, EveryCueNamesSoundsOfTheSoundSetAndTheCuesOfTheBrief) {
    Level g;
    auto* captions = g.Obj("CaptionCanvas").GetComponent<game::Captions>();
    ASSERT_NE(captions, nullptr);
    auto& sounds = g.e->Require<AudioLibrary>();
    std::set<std::string> named;
    for (const game::CaptionCue& cue : captions->Cues) {
        EXPECT_FALSE(cue.Text.empty());
        EXPECT_LE(cue.Text.size(), 40u) << cue.Text << ": captions are short";
        for (const std::string& s : cue.Sounds) {
            EXPECT_NE(sounds.Find(s), nullptr) << s;
            named.insert(s);
        }
    }
    for (const char* s : {"EnemyStep1", "EnemyVoice0", "EnemyVoice5", "AlarmCry", "Chain", "MugBreak", "Thunder1",
                          "Thunder3", "Spoon1", "Shovel2", "Saw", "Screw", "Key1", "PickAxe1", "Dig"}) {
        EXPECT_TRUE(named.count(s)) << s << " has no caption";
    }
}

} // namespace

// The local ad services as a player meets them in the real scenes: an ad is a
// card with one of the game's tips for a couple of seconds of real time, and
// it can be closed at once (a rewarded video closed early earns nothing).

#include "tests/support/EngineFixture.h"
#include "tests/support/ScreenInput.h"

#include "ads/AdsController.h"
#include "enemy/LosePlayer.h"
#include "enemy/ThirdPersonCharacter.h"
#include "platform/ads/AdOverlay.h"

#include "platform/input/Input.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace platform;
using testing_support::FindPath;
using testing_support::Press;
using testing_support::Tap;

namespace {

// Each of the two services has a card of its own; at most one shows.
SceneObject* ShownCard(Engine& e) {
    for (SceneObject* o : e.AllObjects()) {
        if (o->path() == "AdOverlay/Cover/Card" && o->activeInHierarchy()) {
            return o;
        }
    }
    return nullptr;
}

bool CardUp(Engine& e) {
    return ShownCard(e) != nullptr;
}

std::string CardText(Engine& e, const char* part) {
    SceneObject* card = ShownCard(e);
    Transform* t = card ? card->transform().Find(part) : nullptr;
    return t ? t->object().GetComponent<Text>()->text : "";
}

std::vector<std::string> GameTips() {
    std::ifstream in(std::string(UNHOOKED_CONTENT_DIR) + "/ads/tips.json");
    std::stringstream text;
    text << in.rdbuf();
    return ParseAdTips(text.str());
}

/// The title screen with both ad services started and loaded.
std::unique_ptr<Engine> MenuWithAdsReady() {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunSeconds(*e, 3.0f);
    EXPECT_TRUE(game::AdsController::This && game::AdsController::This->MY_IsInterstitialReady() &&
                game::AdsController::This->MY_IsRewardedReady());
    return e;
}

SceneObject& AdPausePanel() {
    return *game::AdsController::This->go_PanelPause;
}

TEST(AdCard, TheGameSceneOpensWithATipThatGoesByItselfOrAtAKey) {
    for (bool closeEarly : {false, true}) {
        auto e = MenuWithAdsReady();
        Tap(*e, "Canvas/Start");
        testing_support::RunSeconds(*e, 0.2f);
        ASSERT_EQ(e->sceneName(), "GameScene");
        ASSERT_TRUE(CardUp(*e)) << "the scene load shows an interstitial";
        EXPECT_FLOAT_EQ(e->time().timeScale, 0.0f);
        const std::vector<std::string> tips = GameTips();
        EXPECT_NE(std::find(tips.begin(), tips.end(), CardText(*e, "Tip")), tips.end())
            << CardText(*e, "Tip");
        EXPECT_EQ(CardText(*e, "Close/Label"), "Close");

        if (closeEarly) {
            Press(*e, Key::Enter);
            EXPECT_FALSE(CardUp(*e)) << "the key closes the card at once";
        } else {
            testing_support::RunSeconds(*e, 1.0f);
            EXPECT_TRUE(CardUp(*e)) << "still showing after a second";
            testing_support::RunSeconds(*e, 2.0f);
            EXPECT_FALSE(CardUp(*e)) << "gone after a couple of seconds of real time";
        }
        // The game stays paused behind the ad's pause panel until Continue.
        EXPECT_TRUE(AdPausePanel().activeSelf());
        EXPECT_FLOAT_EQ(e->time().timeScale, 0.0f);
        Press(*e, Key::Enter);
        EXPECT_FALSE(AdPausePanel().activeSelf());
        EXPECT_FLOAT_EQ(e->time().timeScale, 1.0f);
    }
}

TEST(AdCard, ExitQuitsOnlyWhenTheRewardedCardIsWatchedToTheEnd) {
    auto e = MenuWithAdsReady();
    Tap(*e, "Canvas/Exit");
    ASSERT_TRUE(CardUp(*e));
    EXPECT_EQ(CardText(*e, "Close/Label"), "Skip");
    Press(*e, Key::Space);
    EXPECT_FALSE(CardUp(*e));
    testing_support::RunSeconds(*e, 0.5f);
    EXPECT_FALSE(e->quitRequested()) << "a skipped video earns nothing";
    Press(*e, Key::Enter); // Continue
    EXPECT_FLOAT_EQ(e->time().timeScale, 1.0f);

    testing_support::RunSeconds(*e, 3.0f); // the used ad loads again
    Tap(*e, "Canvas/Exit");
    ASSERT_TRUE(CardUp(*e));
    testing_support::RunSeconds(*e, 3.0f);
    EXPECT_TRUE(e->quitRequested()) << "watched to the end, the game closes";
}

TEST(AdCard, TheCardBeforeTheLoseScreenGivesTheTipForWhatGaveThePlayerAway) {
    std::ifstream in(std::string(UNHOOKED_CONTENT_DIR) + "/ads/tips.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::map<std::string, std::string> topics = ParseAdTopics(text.str());
    for (int hint = 0; hint <= 6; ++hint) {
        EXPECT_TRUE(topics.count("caught." + std::to_string(hint))) << "no tip for lose hint " << hint;
    }

    auto e = testing_support::MakeEngine();
    e->prefs().SetInt("Intro", 1);
    e->prefs().SetInt("hookFree", 1);
    e->LoadSceneNow("GameScene");
    testing_support::RunSeconds(*e, 3.0f); // both ad services load
    auto& body = *e->FindWithTag("Enemy")->GetComponent<game::ThirdPersonCharacter>();
    auto& lose = *FindPath(*e, "PlayerRoot/Player/FPSController")->GetComponent<game::LosePlayer>();
    // Two causes in a row, so that a tip in turn cannot match both by chance;
    // then a card that is not a catch's goes back to the tips in turn.
    for (int hint : {2, 4}) {
        body.LoseHints = hint;
        lose.Lose();
        ASSERT_TRUE(CardUp(*e)) << "hint " << hint;
        EXPECT_EQ(CardText(*e, "Tip"), topics.at("caught." + std::to_string(hint)));
        Press(*e, Key::Enter);                 // skips the video: no lose screen
        Press(*e, Key::Enter);                 // Continue
        testing_support::RunSeconds(*e, 3.0f); // the used ad loads again
    }
    game::AdsController::This->MY_ShowInterstitial();
    ASSERT_TRUE(CardUp(*e));
    const std::vector<std::string> tips = GameTips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), CardText(*e, "Tip")), tips.end()) << CardText(*e, "Tip");
}

TEST(AdCard, TipsFileErrorsSayWhatIsWrong) {
    struct Case {
        bool topics; ///< read by the topics' parser, else by the tips'
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {false, "{\"tips\": [\"a\",]}", "line 1"},
        {false, "{\"hints\": []}", "\"tips\" list"},
        {false, "{\"tips\": [\"a\", 3]}", "tips[1]"},
        {false, "{\"tips\": []}", "empty"},
        {true, "{\"tips\": [\"a\"], \"topics\": [\"b\"]}", "\"topics\" is not an object"},
        {true, "{\"tips\": [\"a\"], \"topics\": {\"caught.2\": 2}}", "topics.caught.2"},
    };
    for (const Case& c : cases) {
        try {
            if (c.topics) {
                ParseAdTopics(c.text);
            } else {
                ParseAdTips(c.text);
            }
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
        }
    }
    EXPECT_EQ(ParseAdTips("{\"tips\": [\"one\", \"two\"]}").size(), 2u);
    EXPECT_TRUE(ParseAdTopics("{\"tips\": [\"a\"]}").empty()) << "topics are optional";
}

} // namespace

/*
 * Runs the demo as a small state machine around scene loads. Start only marks the demo as starting
 * and asks for the game scene; onSceneBuilt then swaps the preference stores and makes the bot,
 * and Feed drives it frame by frame until it asks for the menu. The player's store goes back when
 * another scene is built, or when Leave is called directly.
 */
#include "app/Demo.h"

#include "ambience/SoundSetting.h"
#include "flow/GameSettings.h"
#include "flow/WatchDemo.h"

#include "platform/prefs/PreferenceStore.h"
#include "platform/reflect/ContentError.h"
#include "platform/system/Log.h"

#include <array>

namespace app {

namespace {

constexpr std::string_view kGameScene = "GameScene";
constexpr std::string_view kMenuScene = "Menu";

// What a watcher set for himself and that the bot does not notice.
constexpr std::array kWatchersSettings = {
    game::SoundSetting::kKey,           game::GameSettings::kMasterVolume,
    game::GameSettings::kEffectsVolume, game::GameSettings::kAmbienceVolume,
    game::GameSettings::kFieldOfView,   game::GameSettings::kFullscreen,
    game::GameSettings::kVsync,         game::GameSettings::kCaptions,
};

// Copies only the keys the player's store really holds, so a setting he never touched stays absent
// here too and is not written as some made-up value.
std::unique_ptr<platform::PreferenceStore> DemoStore(const platform::PreferenceStore& player) {
    auto store = std::make_unique<platform::MemoryPreferenceStore>();
    for (const char* key : kWatchersSettings) {
        auto it = player.values().find(key);
        if (it == player.values().end()) {
            continue;
        }
        store->Set(key, it->second);
    }
    return store;
}

} // namespace

Demo::Demo(platform::Engine& engine, Route route) : engine_(engine), route_(std::move(route)) {
    // The callback keeps a bare pointer to this object, so the demo has to live as long as the
    // request can be used.
    engine_.Require<game::DemoRequest>().start = [this] { Start(); };
}

Demo* Demo::Offer(platform::Engine& engine, const AppOptions& options) {
    std::filesystem::path file =
        options.route.empty() ? DefaultRouteFile(engine.contentDir()) : std::filesystem::path(options.route);
    std::error_code ec;
    // The form with an error code does not throw. A route file that is not there gives null
    // without a word, while one that is there but cannot be read is logged below.
    if (!std::filesystem::is_regular_file(file, ec)) {
        return nullptr;
    }
    try {
        return &engine.AddService(std::make_unique<Demo>(engine, LoadRoute(file)));
    } catch (const platform::ContentError& e) {
        platform::Log::Warning(std::string("the title screen offers no demo: ") + e.what());
        return nullptr;
    }
}

void Demo::Start() {
    if (playing_ || starting_) {
        return;
    }
    // Set before the load is asked for, so that onSceneBuilt finds it whenever the scene comes up;
    // it also makes a second press do nothing.
    starting_ = true;
    engine_.LoadScene(kGameScene);
}

void Demo::onSceneBuilt() {
    bool game = engine_.sceneName() == kGameScene;
    if (starting_ && game) {
        starting_ = false;
        playing_ = true;
        leaving_ = false;
        doneFor_ = 0.0f;
        // The demo's store is filled from the player's before the swap takes place, and the swap
        // hands the player's store back to be kept here. The bot is made anew, so no progress of
        // an earlier demo carries over.
        playerStore_ = engine_.SwapPrefs(DemoStore(engine_.prefs()));
        bot_ = std::make_unique<Autoplay>(route_);
        // What the watcher held when he pressed the button is not the bot's.
        engine_.input().ReleaseAll();
        watcher_.ReleaseAll();
    } else if (playing_ && !game) {
        // A restart after a catch reloads GameScene and the demo goes on;
        // any other scene ends it.
        Leave();
    }
    starting_ = starting_ && !game;
}

// The guard makes a second call harmless: by then playerStore_ has been moved from, and swapping
// it in again would leave the engine with no store. The demo's own store, returned by the swap, is
// dropped with all the bot recorded in it.
void Demo::Leave() {
    if (!playing_) {
        return;
    }
    playing_ = false;
    engine_.SwapPrefs(std::move(playerStore_));
    // The bot's held keys go with it.
    engine_.input().ReleaseAll();
}

void Demo::Feed(float realDt) {
    if (!playing_ || leaving_) {
        return;
    }
    watcher_.BeginFrame();
    if (bot_->finished()) {
        doneFor_ += realDt;
    }
    if (watcher_.GetKeyDown(platform::Key::Escape) || doneFor_ >= kEndShown) {
        // playing_ stays true until the menu is built, so this flag keeps later frames from
        // feeding the bot or asking for the menu again.
        leaving_ = true;
        engine_.LoadScene(kMenuScene);
        return;
    }
    bot_->Feed(engine_, realDt);
}

} // namespace app

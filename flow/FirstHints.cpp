/*
 * Runs two one-time hints through the same states, Waiting, Showing and Done, with no way back.
 * onCreated fills both records and hides their lines; from then on onFrame first settles hints
 * that were seen before or were hidden from elsewhere, then tests each hint's moment and calls
 * Show, ShowKeys or Hide. The stored key stops a hint in later scenes and launches, while the
 * state governs it during this object's life.
 */
#include "flow/FirstHints.h"

#include "interaction/Inventory.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "player/FirstPersonController.h"
#include "player/HangedPlayer.h"

namespace game {

using platform::SceneObject;

UNHOOKED_REGISTER(FirstHints);

void FirstHints::Reflect(platform::TypeBuilder<FirstHints>& t) {
    t.Field("SwingHint", &FirstHints::SwingHint).Field("SwingHintTouch", &FirstHints::SwingHintTouch);
    t.Field("ToolHint", &FirstHints::ToolHint).Field("ToolHintTouch", &FirstHints::ToolHintTouch);
    t.Field("HangedPlayer", &FirstHints::HangedPlayer).Field("Player", &FirstHints::Player);
    t.Field("SwingTime", &FirstHints::SwingTime);
}

namespace {

platform::Text* TextOf(SceneObject* line) {
    return line ? line->GetComponentInChildren<platform::Text>(true) : nullptr;
}

} // namespace

// With Forward on a key labelled W, "{Forward} to swing" has its closing brace at 8, so W is
// written, at becomes 9 and " to swing" follows. A name that is no action keeps its braces; an
// opening brace that is never closed ends the loop, and the rest is copied as it stands.
std::string FirstHints::WithKeys(std::string_view text, const platform::ActionMap& keys) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t open = text.find('{', at);
        std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        out += text.substr(at, open - at);
        std::string_view name = text.substr(open + 1, close - open - 1);
        if (auto action = platform::ActionFromName(name)) {
            const auto& slots = keys.slots(*action);
            out += platform::BindingLabel(slots[0].empty() ? slots[1] : slots[0]);
        } else {
            out += text.substr(open, close - open + 1);
        }
        at = close + 1;
    }
    out += text.substr(at);
    return out;
}

// Only the stored keys go. A hint already Done in a live FirstHints stays Done, so it can show
// again once onCreated has built new records.
void FirstHints::Forget(platform::PreferenceStore& store) {
    store.DeleteKey(kSwingShown);
    store.DeleteKey(kToolShown);
}

void FirstHints::onCreated() {
    swing_ = Hint{kSwingShown, SwingHint, SwingHintTouch};
    tool_ = Hint{kToolShown, ToolHint, ToolHintTouch};
    for (Hint* h : {&swing_, &tool_}) {
        if (platform::Text* text = TextOf(h->desktop)) {
            // ShowKeys overwrites the line on screen, so the wording with its braces has to be
            // saved here, or a later rebinding could not be filled in.
            h->desktopText = text->text;
        }
        platform::SetActiveIfAny(h->desktop, false);
        platform::SetActiveIfAny(h->touch, false);
    }
}

bool FirstHints::Desktop() const {
    // Without a player or its controller, the desktop lines are used.
    auto* fpc = Player ? Player->GetComponent<FirstPersonController>() : nullptr;
    return !fpc || fpc->PcControls;
}

bool FirstHints::Hanging() const {
    auto* body = HangedPlayer ? HangedPlayer->GetComponent<game::HangedPlayer>() : nullptr;
    return body && body->enabled() && HangedPlayer->activeInHierarchy();
}

bool FirstHints::PlayerControlled() const {
    auto* fpc = Player ? Player->GetComponent<FirstPersonController>() : nullptr;
    return fpc && fpc->enabled();
}

bool FirstHints::ToolInHand() const {
    auto* inv = Player ? Player->GetComponent<Inventory>() : nullptr;
    if (!inv) {
        return false;
    }
    for (std::int32_t held :
         {inv->Spoon, inv->WoodFile, inv->Screwdriver, inv->Shovel, inv->Key, inv->Key1, inv->PickAxe}) {
        if (held == 1) {
            return true;
        }
    }
    return false;
}

void FirstHints::Show(Hint& hint) {
    hint.shown = Desktop() ? hint.desktop : hint.touch;
    hint.state = State::Showing;
    // Remembered as it appears: a player who quits at once has still seen it.
    platform::PreferenceStore& store = engine().prefs();
    store.SetInt(hint.key, 1);
    store.Flush();
    // Needs hint.shown from above to tell a desktop line from a touch one, and runs before the
    // line is switched on so that it appears with the current keys.
    ShowKeys(hint);
    platform::SetActiveIfAny(hint.shown, true);
}

void FirstHints::Hide(Hint& hint) {
    platform::SetActiveIfAny(hint.shown, false);
    hint.state = State::Done;
}

void FirstHints::ShowKeys(Hint& hint) {
    // The keys may be rebound on the pause menu while the hint waits behind it.
    platform::Text* text = hint.shown == hint.desktop ? TextOf(hint.shown) : nullptr;
    if (text) {
        std::string now = WithKeys(hint.desktopText, engine().input().actions());
        if (text->text != now) {
            text->text = std::move(now);
        }
    }
}

void FirstHints::onFrame() {
    const platform::PreferenceStore& store = engine().prefs();
    for (Hint* h : {&swing_, &tool_}) {
        // Tested only while Waiting: Show writes this same key, and a hint on screen must not be
        // ended by its own record.
        if (h->state == State::Waiting && store.HasKey(h->key)) {
            h->state = State::Done;
        }
        if (h->state == State::Showing && !(h->shown && h->shown->activeSelf())) {
            h->state = State::Done; // hidden by its own timer, or by the game
        }
    }

    if (swing_.state == State::Waiting && Hanging()) {
        Show(swing_);
    } else if (swing_.state == State::Showing) {
        // A hard swing is what the hint asks for; the body is tagged "Player"
        // while it swings so hard that the enemy could see it.
        if (HangedPlayer->CompareTag("Player")) {
            // Adds up over separate swings and is not reset when the body slows. At 0.02 s a
            // frame, the default 3 s takes about 150 hard-swinging frames.
            swungFor_ += engine().time().deltaTime;
        }
        if (!Hanging() || swungFor_ >= SwingTime) {
            Hide(swing_);
        } else {
            ShowKeys(swing_);
        }
    }

    if (tool_.state == State::Waiting && ToolInHand()) {
        Show(tool_);
    } else if (tool_.state == State::Showing) {
        // Caught, he can no longer use it: the hint does not stay over the lose screen.
        if (!ToolInHand() || !PlayerControlled()) {
            Hide(tool_);
        } else {
            ShowKeys(tool_);
        }
    }
}

} // namespace game

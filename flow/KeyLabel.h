#pragma once
// A label that names keys: its text as written in the scene names actions
// in braces ("{Use} - use") and shows in their place the keys the player has
// bound to them now: right from the frame it is shown, and at once when a
// key is rebound in the settings while it shows.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <string>

namespace game {

class KeyLabel : public platform::Behaviour {
public:
    /// Keeps the label's text as written.
    void onCreated() override;
    /// Shown: names the keys bound now.
    void onEnabled() override { Refresh(); }
    /// Keeps naming them while it shows.
    void onFrame() override { Refresh(); }

    static void Reflect(platform::TypeBuilder<KeyLabel>&) {}

private:
    void Refresh();

    std::string written_; // the text with the actions in braces
};

} // namespace game

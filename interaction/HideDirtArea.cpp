/*
 * Recomputes each frame, from the player's Inventory, whether the look ray can use this area, and
 * writes the answer into the object's tag and layer. Without a player or an Inventory both stay as
 * they were.
 */
#include "interaction/HideDirtArea.h"

#include "interaction/Inventory.h"

#include "platform/scene/Engine.h"

namespace game {

void HideDirtArea::Reflect(platform::TypeBuilder<HideDirtArea>& t) {
    t.Field("Player", &HideDirtArea::Player);
}

void HideDirtArea::onFrame() {
    if (!Player) {
        return;
    }
    auto* inv = Player->GetComponent<Inventory>();
    if (!inv) {
        return;
    }
    // The object's name picks the test: "HideBolt" needs at least one carried bolt, while under
    // another name Dirt must be exactly 1.
    const bool usable = object().name() == "HideBolt" ? inv->Bolt > 0 : inv->Dirt == 1;
    platform::TagsAndLayers& tags = engine().tags();
    if (usable) {
        object().SetTag("ActionObject");
        object().SetLayer(tags.Layer("Default").value_or(0));
    } else {
        // The look ray passes through an area with nothing to hide.
        object().SetTag("Untagged");
        if (auto layer = tags.Layer("IgnorePlayerRaycast")) {
            object().SetLayer(*layer);
        }
    }
}

UNHOOKED_REGISTER(HideDirtArea);

} // namespace game

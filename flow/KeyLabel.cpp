/*
 * Fills the label from the kept template on each refresh, not from the shown text, where the
 * braces are already replaced.
 */
#include "flow/KeyLabel.h"

#include "flow/FirstHints.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"

namespace game {

UNHOOKED_REGISTER(KeyLabel);

void KeyLabel::onCreated() {
    if (auto* text = object().GetComponent<platform::Text>()) {
        written_ = text->text;
    }
}

void KeyLabel::Refresh() {
    auto* text = object().GetComponent<platform::Text>();
    if (!text) {
        return;
    }
    std::string now = FirstHints::WithKeys(written_, engine().input().actions());
    // Refresh runs every frame; the text is assigned only when it differs.
    if (text->text != now) {
        text->text = std::move(now);
    }
}

} // namespace game

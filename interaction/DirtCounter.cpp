#include "interaction/DirtCounter.h"

#include "interaction/Inventory.h"

#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

namespace game {

void DirtCounter::Reflect(platform::TypeBuilder<DirtCounter>& t) {
    t.Field("DirtCount", &DirtCounter::DirtCount);
    t.Operation("DirtPlus", &DirtCounter::DirtPlus).Operation("DirtMinus", &DirtCounter::DirtMinus);
}

void DirtCounter::Retag(const char* from, const char* to) {
    // Only active pieces are found; inactive ones keep their tag.
    Dirts = engine().FindAllWithTag(from);
    for (platform::SceneObject* d : Dirts) {
        d->SetTag(to);
    }
}

void DirtCounter::DirtPlus() {
    DirtCount += 1;
    // Runs on every count at or above two, so each new piece becomes evidence at once.
    if (DirtCount >= 2) {
        Retag("Dirt", "DirtAlarm");
    }
}

void DirtCounter::DirtMinus() {
    DirtCount -= 1;
    if (DirtCount <= 1) {
        Retag("DirtAlarm", "Dirt");
    }
}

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

void Debris::onFirstFrame() {
    if (auto* body = object().GetComponent<platform::Rigidbody>()) {
        body->AddForce(engine().random().OnUnitSphere() * 2.5f, platform::ForceMode::Impulse);
    }
}

UNHOOKED_REGISTER(DirtCounter);
UNHOOKED_REGISTER(HideDirtArea);
UNHOOKED_REGISTER(Debris);
UNHOOKED_REGISTER(DigObject);

} // namespace game

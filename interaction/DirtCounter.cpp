#include "interaction/DirtCounter.h"

#include "platform/scene/Engine.h"

namespace game {

void DirtCounter::Reflect(platform::TypeBuilder<DirtCounter>& t) {
    t.Field("DirtCount", &DirtCounter::DirtCount);
    t.Operation("DirtPlus", &DirtCounter::DirtPlus).Operation("DirtMinus", &DirtCounter::DirtMinus);
}

void DirtCounter::Retag(const char* from, const char* to) {
    // Only active pieces are found; inactive ones keep their tag.
    Dirts = platform::RefsTo(engine().FindAllWithTag(from));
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

UNHOOKED_REGISTER(DirtCounter);

} // namespace game

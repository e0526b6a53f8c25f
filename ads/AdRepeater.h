#pragma once
// Asks the ad controller for an interstitial on a timer: first after
// `secondsFirst`, then every `secondsRepeating` seconds of game time (the
// ad itself pauses game time, so the interval counts playing time only).

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace game {

class AdRepeater : public platform::Behaviour {
public:
    float secondsFirst = 0.0f;     ///< seconds before the first request
    float secondsRepeating = 0.0f; ///< seconds between requests

    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<AdRepeater>& t);

private:
    void _Repeate();
};

} // namespace game

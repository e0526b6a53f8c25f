/*
 * Starts a timer on the first frame and passes each tick on to the live ad controller, if there is
 * one.
 */
#include "ads/AdRepeater.h"

#include "ads/AdsController.h"

namespace game {

void AdRepeater::Reflect(platform::TypeBuilder<AdRepeater>& t) {
    t.Field("secondsFirst", &AdRepeater::secondsFirst)
        .Field("secondsRepeating", &AdRepeater::secondsRepeating);
    t.Operation("_Repeate", &AdRepeater::_Repeate);
}

void AdRepeater::onFirstFrame() {
    // The name has to match the operation registered in Reflect.
    InvokeRepeating("_Repeate", secondsFirst, secondsRepeating);
}

void AdRepeater::_Repeate() {
    if (AdsController::This) {
        AdsController::This->MY_ShowInterstitial();
    }
}

UNHOOKED_REGISTER(AdRepeater);

} // namespace game

/*
 * Runs two cycles from onFrame, one for the sound and one for the lights. The countdown calls
 * thunder(), which starts the sound, lights the lamps and draws the number of flashes; TimeGo then
 * stays false until the delayed thunderOff() has drawn a new Timer. Meanwhile onFrame dims the
 * lights and, each time LightningFade runs out, uses up one of LightningCount, flashing again or,
 * at zero, switching the lights off. Alpha carries the overlay's darkness from frame to frame.
 */
#include "ambience/Thunder.h"

#include "ambience/SoundRandomiser.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/system/Log.h"

namespace game {

namespace {
constexpr float kLightFadePerSecond = 3.0f;  ///< intensity units
constexpr float kShadowFadePerSecond = 1.5f; ///< opacity
constexpr float kShadowAlpha = 0.6f;         ///< opacity of the overlay at a re-flash
constexpr float kReflashMin = 0.1f;          ///< seconds between re-flashes
constexpr float kReflashMax = 0.8f;
constexpr int kFlashesMin = 2; ///< flashes of a sequence, 2 to 4
constexpr int kFlashesEnd = 5; ///< (upper end excluded)
} // namespace

void Thunder::Reflect(platform::TypeBuilder<Thunder>& t) {
    t.Field("Timer", &Thunder::Timer)
        .Field("minTime", &Thunder::minTime)
        .Field("maxTime", &Thunder::maxTime)
        .Field("ThunderSound", &Thunder::ThunderSound)
        .Field("Lightning", &Thunder::Lightning)
        .Field("ShadowFromLightning", &Thunder::ShadowFromLightning)
        .Field("ThunderSounding", &Thunder::ThunderSounding)
        .Field("LightningFade", &Thunder::LightningFade)
        .Field("MaxLight", &Thunder::MaxLight);
    t.Operation("thunderOff", &Thunder::thunderOff);
}

void Thunder::RandomizeTime() {
    Timer = engine().random().Range(minTime, maxTime);
}

void Thunder::onFirstFrame() {
    Timer = engine().random().Range(minTime, maxTime);
    thunderSound = ThunderSound ? ThunderSound->GetComponent<platform::AudioSource>() : nullptr;
    if (!thunderSound) {
        platform::Log::Error("Thunder on \"" + object().path() + "\": ThunderSound has no audio source");
    }
    if (auto* r =
            ShadowFromLightning ? ShadowFromLightning->GetComponent<platform::MeshRenderer>() : nullptr) {
        r->color = platform::Color(1.0f, 1.0f, 1.0f, 0.0f);
    }
}

void Thunder::SetOverlay(float alpha) {
    if (auto* r =
            ShadowFromLightning ? ShadowFromLightning->GetComponent<platform::MeshRenderer>() : nullptr) {
        r->color = platform::Color(0.0f, 0.0f, 0.0f, alpha);
    }
}

void Thunder::SetLights(float intensity) {
    for (platform::SceneObject* o : Lightning) {
        if (auto* light = o ? o->GetComponent<platform::Light>() : nullptr) {
            light->intensity = intensity;
        }
    }
}

void Thunder::onFrame() {
    float dt = engine().time().deltaTime;
    // 1. Countdown.
    if (TimeGo) {
        Timer -= dt;
        if (Timer <= 0.0f) {
            // Stops the countdown first; with Timer at or below zero, thunder() would otherwise
            // run again on the next frame.
            TimeGo = false;
            thunder();
        }
    }
    // 2. The shadow overlay fades.
    SetOverlay(Alpha);
    if (Alpha > 0.0f) {
        Alpha -= kShadowFadePerSecond * dt;
    }
    // 3. The lightning fades and re-flashes.
    if (LightningCount < 1) {
        return;
    }
    LightningFade -= dt;
    for (platform::SceneObject* o : Lightning) {
        if (auto* light = o ? o->GetComponent<platform::Light>() : nullptr) {
            // From a MaxLight of 10, a gap of 0.8 s takes a light down to about 7.6, so the lights
            // are still bright when the next flash resets them.
            light->intensity -= kLightFadePerSecond * dt;
        }
    }
    if (LightningFade <= 0.0f) {
        // A count of 3 gives two re-flashes: 3 to 2 and 2 to 1 flash again, 1 to 0 switches the
        // lights off.
        LightningCount -= 1;
        LightningFade = engine().random().Range(kReflashMin, kReflashMax);
        if (LightningCount >= 1) {
            Alpha = kShadowAlpha;
            // Step 2 has already drawn the overlay in this frame, so the new darkness is set here
            // too; left alone it fades in 0.4 s (0.6 / 1.5).
            SetOverlay(kShadowAlpha);
            SetLights(MaxLight);
        } else {
            for (platform::SceneObject* o : Lightning) {
                if (o) {
                    o->SetActive(false);
                }
            }
        }
    }
}

void Thunder::thunder() {
    if (auto* randomiser = object().GetComponent<SoundRandomiser>()) {
        randomiser->Play();
    }
    if (ThunderSound) {
        ThunderSound->SetActive(true);
    }
    ThunderSounding = true;
    // Read after the randomiser has played, as that may change the clip. Without a source or clip
    // the delay is 0, and thunderOff() is still scheduled, so the countdown can start again.
    float length = thunderSound && thunderSound->clip ? thunderSound->clip->length() : 0.0f;
    Invoke("thunderOff", length);
    for (platform::SceneObject* o : Lightning) {
        if (!o) {
            continue;
        }
        o->SetActive(true);
        if (auto* light = o->GetComponent<platform::Light>()) {
            light->intensity = MaxLight;
        }
        // Drawn again for each light, so the last draw counts; with no lights the count is not
        // raised and onFrame skips the flashes.
        LightningCount = engine().random().Range(kFlashesMin, kFlashesEnd);
    }
}

void Thunder::thunderOff() {
    // The interval runs from the end of the sound: with a 5 s clip and a draw of 3, two thunders
    // start about 8 s apart.
    RandomizeTime();
    TimeGo = true;
    ThunderSounding = false;
    if (ThunderSound) {
        ThunderSound->SetActive(false);
    }
}

UNHOOKED_REGISTER(Thunder);

} // namespace game

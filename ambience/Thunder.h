#pragma once
// The storm outside the prison. At random intervals a random thunder clip
// sounds, the lightning lights flash at full strength and fade, and re-flash
// a few times at short random intervals, each re-flash darkening a shadow
// overlay that fades out again. The next countdown starts only when the
// thunder sound is over, so two thunders never overlap.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <vector>

namespace platform {
class AudioSource;
}

namespace game {

class Thunder : public platform::Behaviour {
public:
    float Timer = 0.0f;    ///< seconds left until the next thunder (drawn before the first frame)
    float minTime = 3.0f;  ///< shortest interval between thunders, seconds
    float maxTime = 20.0f; ///< longest interval between thunders, seconds
    platform::Ref<platform::SceneObject> ThunderSound;
    std::vector<platform::Ref<platform::SceneObject>> Lightning;
    platform::Ref<platform::SceneObject> ShadowFromLightning;
    bool ThunderSounding = false; ///< the thunder sound is playing
    float LightningFade = 0.0f;   ///< seconds left until the next re-flash
    float MaxLight = 10.0f;       ///< light intensity of a flash

    // Read by tests.
    float alpha() const { return Alpha; }
    int lightningCount() const { return LightningCount; }
    bool timeGo() const { return TimeGo; }

    void onFirstFrame() override;
    void onFrame() override;

    static void Reflect(platform::TypeBuilder<Thunder>& t);

private:
    void RandomizeTime();
    void thunder();
    void thunderOff();
    void SetOverlay(float alpha);
    void SetLights(float intensity);

    float Alpha = 0.0f;
    platform::Ref<platform::AudioSource> thunderSound;
    bool TimeGo = true;
    int LightningCount = 0;
};

} // namespace game

/*
 * Holds the switch as one number and pushes it to the icons and the mixer. The first frame loads
 * it, the button flips and stores it, and both end in Apply, so icons and volume follow the same
 * value.
 */
#include "ambience/SoundSetting.h"

#include "platform/audio/Mixer.h"
#include "platform/prefs/PreferenceStore.h"

namespace game {

void SoundSetting::Reflect(platform::TypeBuilder<SoundSetting>& t) {
    t.Field("picSoundOn", &SoundSetting::picSoundOn).Field("picSoundOff", &SoundSetting::picSoundOff);
    t.Operation("SoundOnOff", &SoundSetting::SoundOnOff);
}

void SoundSetting::onFirstFrame() {
    platform::PreferenceStore& prefs = engine().prefs();
    // With nothing stored, Sound keeps its default of 1.
    if (prefs.HasKey(kKey)) {
        Sound = prefs.GetInt(kKey, 1);
    }
    Apply();
}

void SoundSetting::SoundOnOff() {
    // Any value but 1 counts as off, so 0 or 5 becomes 1, and 1 becomes 0.
    Sound = Sound != 1 ? 1 : 0;
    platform::PreferenceStore& prefs = engine().prefs();
    prefs.SetInt(kKey, Sound);
    prefs.Flush();
    Apply();
}

void SoundSetting::Apply() {
    bool on = Sound == 1;
    if (picSoundOff) {
        picSoundOff->SetActive(!on);
    }
    if (picSoundOn) {
        picSoundOn->SetActive(on);
    }
    engine().Require<platform::Mixer>().SetMasterVolume(on ? 1.0f : 0.0f);
}

UNHOOKED_REGISTER(SoundSetting);

} // namespace game

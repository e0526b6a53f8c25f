#pragma once
// The click of the interface's buttons: put one on a canvas (or any object
// above buttons) and every button click below it plays `clip` once. The
// voice belongs to the mixer, not to a scene object, so a click that loads
// another scene (Start, Menu, Restart) is still heard to its end.

#include "platform/scene/Component.h"

namespace platform {

class AudioClip;
template <class T> class TypeBuilder;

class ClickSound : public Component {
public:
    AudioClip* clip = nullptr; ///< the click; nothing plays while unset
    float volume = 1.0f;       ///< 0..1

    /// Plays the click once (the master volume and the pause apply).
    void Play();

    /// The nearest enabled ClickSound on `object` or its parents, or null.
    static ClickSound* Above(SceneObject& object);

    static void Reflect(TypeBuilder<ClickSound>& t);
};

} // namespace platform

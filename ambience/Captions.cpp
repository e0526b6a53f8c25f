/*
 * Turns started sounds into caption lines. OnSoundStarted matches the clip's name against Cues,
 * checks the distance, works out a side and passes the text to Show, which picks a line; onFrame
 * then ages the lines in use, fades them and frees them. Lines and lines_ run in parallel: one
 * holds the scene objects, the other the cue a line carries, its age and its original alphas.
 * Lines must therefore keep its size after onCreated.
 */
#include "ambience/Captions.h"

#include "platform/audio/AudioClip.h"
#include "platform/graphics/Camera.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "player/FirstPersonController.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// A sound this far either side of straight ahead (or behind) is said to be
// ahead (behind); beyond it, left or right. Degrees.
constexpr float kAheadHalfAngle = 30.0f;

// A line's label: on the line itself or on a child in front of its backing.
platform::Text* Label(platform::SceneObject* line) {
    return line ? line->GetComponentInChildren<platform::Text>(true) : nullptr;
}

} // namespace

void CaptionCue::Reflect(platform::TypeBuilder<CaptionCue>& t) {
    t.Field("Sounds", &CaptionCue::Sounds).Field("Text", &CaptionCue::Text);
    t.Field("Near", &CaptionCue::Near).Field("Side", &CaptionCue::Side);
}

void Captions::Reflect(platform::TypeBuilder<Captions>& t) {
    t.Field("Cues", &Captions::Cues).Field("Lines", &Captions::Lines).Field("Player", &Captions::Player);
    t.Field("ShowTime", &Captions::ShowTime).Field("FadeTime", &Captions::FadeTime);
}

void Captions::onCreated() {
    engine().Require<platform::SoundCues>().AddListener(this);
    // The lines' own colours, before any fading; they wait hidden.
    lines_.assign(Lines.size(), Line{});
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (!Lines[i]) {
            // An empty slot keeps its default entry, so that both lists stay matched index for
            // index.
            continue;
        }
        if (auto* text = Label(Lines[i])) {
            // Paint multiplies this stored value and writes the result into the colour, so reading
            // it later would pick up a faded alpha.
            lines_[i].textAlpha = text->color.a;
        }
        if (auto* back = Lines[i]->GetComponent<platform::Image>()) {
            lines_[i].backAlpha = back->color.a;
        }
        Lines[i]->SetActive(false);
    }
}

void Captions::onDestroyed() {
    // Looked up with a null test, so that teardown also works when the sound cue service is not
    // there.
    if (auto* cues = engine().Service<platform::SoundCues>()) {
        cues->RemoveListener(this);
    }
}

bool Captions::shown() const {
    bool desktop = true;
    if (Player) {
        if (auto* fpc = Player->GetComponent<FirstPersonController>()) {
            desktop = fpc->PcControls;
        }
    }
    return engine().prefs().GetInt(kPreference, desktop ? 1 : 0) == 1;
}

std::string Captions::LineText(size_t i) const {
    if (i >= lines_.size() || lines_[i].cue < 0 || !Lines[i]) {
        return {};
    }
    const auto* text = Label(Lines[i]);
    return text ? text->text : std::string();
}

std::string Captions::SideOf(platform::Vec3 position) const {
    platform::Camera* ear = platform::MainCamera(engine());
    if (!ear) {
        return {};
    }
    const auto& view = ear->transform();
    platform::Vec3 d = position - view.position();
    float across = glm::dot(d, view.right());
    float along = glm::dot(d, view.forward());
    // With no extent along either axis there is no direction to name, as for a sound at the
    // listener's own position.
    if (std::abs(across) < 1e-4f && std::abs(along) < 1e-4f) {
        return {};
    }
    // The angle is 0 straight ahead, positive to the right and near 180 either way behind. Equal
    // parts right and forward give 45, so "right"; 1 right and 2 forward give about 27, so
    // "ahead".
    float angle = glm::degrees(std::atan2(across, along));
    if (std::abs(angle) <= kAheadHalfAngle) {
        return "ahead";
    }
    if (std::abs(angle) >= 180.0f - kAheadHalfAngle) {
        return "behind";
    }
    return angle > 0.0f ? "right" : "left";
}

void Captions::OnSoundStarted(const platform::SoundCue& cue) {
    if (!isActiveAndEnabled() || !cue.clip || !shown()) {
        return;
    }
    for (size_t c = 0; c < Cues.size(); ++c) {
        const CaptionCue& known = Cues[c];
        if (std::find(known.Sounds.begin(), known.Sounds.end(), cue.clip->name()) == known.Sounds.end()) {
            continue;
        }
        platform::Camera* ear = platform::MainCamera(engine());
        if (known.Near > 0.0f && cue.placed && ear &&
            glm::distance(ear->transform().position(), cue.position) > known.Near) {
            // Ends the search rather than moving on, so a sound listed under several cues is
            // judged by the first one alone.
            return;
        }
        std::string side = known.Side && cue.placed ? SideOf(cue.position) : std::string();
        Show(static_cast<int>(c), side.empty() ? known.Text : known.Text + " (" + side + ")");
        return;
    }
}

void Captions::Show(int cue, const std::string& text) {
    if (lines_.empty()) {
        return;
    }
    // The line that says it already, else the lowest free one, else the oldest.
    size_t at = lines_.size();
    // While at equals the size, no line has been found. Matching goes by cue and not by text, so
    // steps that change side rewrite their own line.
    for (size_t i = 0; i < lines_.size() && at == lines_.size(); ++i) {
        if (lines_[i].cue == cue) {
            at = i;
        }
    }
    for (size_t i = 0; i < lines_.size() && at == lines_.size(); ++i) {
        if (lines_[i].cue < 0) {
            at = i;
        }
    }
    if (at == lines_.size()) {
        // Reached only when every line is taken; on equal ages the one with the lowest index is
        // replaced.
        at = static_cast<size_t>(std::max_element(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) {
                                     return a.age < b.age;
                                 }) -
                                 lines_.begin());
    }
    if (!Lines[at]) {
        return;
    }
    lines_[at].cue = cue;
    lines_[at].age = 0.0f;
    if (auto* label = Label(Lines[at])) {
        label->text = text;
    }
    Lines[at]->SetActive(true);
    Paint(at, 1.0f);
}

void Captions::Paint(size_t i, float strength) {
    if (auto* text = Label(Lines[i])) {
        text->color.a = lines_[i].textAlpha * strength;
    }
    if (auto* back = Lines[i]->GetComponent<platform::Image>()) {
        back->color.a = lines_[i].backAlpha * strength;
    }
}

void Captions::onFrame() {
    const bool on = shown();
    const float dt = engine().time().unscaledDeltaTime;
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        if (line.cue < 0 || !Lines[i]) {
            continue;
        }
        line.age += dt;
        float fade = line.age - ShowTime;
        // Tested before the division below, so a FadeTime of 0 hides the line as soon as ShowTime
        // is over and never divides by zero. Turning captions off also clears the line here, on
        // the next frame.
        if (!on || fade >= FadeTime) {
            line.cue = -1;
            Lines[i]->SetActive(false);
            continue;
        }
        // With the default times, an age of 3 seconds gives a fade of 0.5 and half strength; at
        // 3.5 the line is already hidden.
        Paint(i, fade <= 0.0f ? 1.0f : 1.0f - fade / FadeTime);
    }
}

UNHOOKED_REGISTER(CaptionCue);
UNHOOKED_REGISTER(Captions);

} // namespace game

#include "platform/ui/MenuKeys.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace platform {

namespace {

/// A slider moves by this share of its range per press of Left or Right.
constexpr float kSliderSteps = 20.0f;
/// How much a gap across the way asked for counts against a candidate, per
/// unit of gap along it: the nearest element roughly in line wins.
constexpr float kSidewaysWeight = 2.0f;

struct Press {
    std::initializer_list<Key> keys;
    std::initializer_list<GamepadButton> pads;
};
const Press kUp{{Key::Up}, {GamepadButton::DPadUp, GamepadButton::StickUp}};
const Press kDown{{Key::Down}, {GamepadButton::DPadDown, GamepadButton::StickDown}};
const Press kLeft{{Key::Left}, {GamepadButton::DPadLeft, GamepadButton::StickLeft}};
const Press kRight{{Key::Right}, {GamepadButton::DPadRight, GamepadButton::StickRight}};
const Press kSubmit{{Key::Enter, Key::Space, Key::E}, {GamepadButton::A}};
const Press kCancel{{Key::Escape}, {GamepadButton::B}};

/// Whether one of the press's keys or buttons went down this frame; if so
/// it is taken, so the game does not see it too.
bool Take(Input& in, const Press& p) {
    for (Key k : p.keys) {
        if (in.GetKeyDown(k)) {
            in.TakeKeyDown(k);
            return true;
        }
    }
    for (GamepadButton b : p.pads) {
        if (in.GetGamepadButtonDown(b)) {
            in.TakeGamepadButtonDown(b);
            return true;
        }
    }
    return false;
}

bool Pressed(const Input& in, const Press& p) {
    return std::any_of(p.keys.begin(), p.keys.end(), [&](Key k) { return in.GetKeyDown(k); }) ||
           std::any_of(p.pads.begin(), p.pads.end(), [&](GamepadButton b) { return in.GetGamepadButtonDown(b); });
}

Button* AsButton(Component* c) {
    return dynamic_cast<Button*>(c);
}

} // namespace

void MenuKeys::Clear() {
    focused_ = nullptr;
    keyboard_ = false;
    capture_ = nullptr;
}

void MenuKeys::Focus(const Component* element) {
    focused_ = element;
    keyboard_ = element != nullptr;
}

std::vector<MenuKeys::Element> MenuKeys::Reachable() const {
    std::vector<Graphic*> list = ui_.DrawList();
    auto topAt = [&list](Vec2 point) -> Graphic* {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((*it)->raycastTarget && (*it)->rect()->ContainsScreenPoint(point)) {
                return *it;
            }
        }
        return nullptr;
    };
    std::vector<Element> found;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        SceneObject& o = (*it)->object();
        Component* element = nullptr;
        if (Button* b = o.GetComponent<Button>(); b && b->interactable && b->isActiveAndEnabled()) {
            element = b;
        } else if (Slider* s = o.GetComponent<Slider>(); s && s->interactable && s->isActiveAndEnabled()) {
            element = s;
        }
        if (!element || std::any_of(found.begin(), found.end(), [&](const Element& e) {
                return e.component == element;
            })) {
            continue;
        }
        ScreenRect r = (*it)->rect()->screenRect();
        Vec2 centre = (r.min + r.max) * 0.5f;
        Graphic* top = topAt(centre);
        // What a finger on its centre would press: the element or a child of it.
        for (Transform* t = top ? &top->object().transform() : nullptr; t; t = t->parent()) {
            if (&t->object() == &o) {
                found.push_back({element, centre, r.min, r.max});
                break;
            }
        }
    }
    return found;
}

bool MenuKeys::RunCapture() {
    Input& in = engine_.input();
    std::optional<InputBinding> got;
    bool cancelled = false;
    bool mouse = false;
    if (in.GetKeyDown(Key::Escape) || in.GetGamepadButtonDown(GamepadButton::B)) {
        in.TakeKeyDown(Key::Escape);
        in.TakeGamepadButtonDown(GamepadButton::B);
        cancelled = true;
    }
    for (int k = 1; !cancelled && !got && k < static_cast<int>(Key::Count); ++k) {
        if (in.GetKeyDown(static_cast<Key>(k))) {
            in.TakeKeyDown(static_cast<Key>(k));
            got = InputBinding::Of(static_cast<Key>(k));
        }
    }
    for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        if (!cancelled && !got && in.GetMouseButtonDown(b)) {
            got = InputBinding::Of(b);
            mouse = true;
        }
    }
    if (!cancelled && !got) {
        return false;
    }
    CaptureDone done = std::move(capture_);
    capture_ = nullptr;
    done(got);
    return mouse;
}

bool MenuKeys::Run() {
    if (capture_) {
        return RunCapture();
    }
    Input& in = engine_.input();
    bool anyKey = Pressed(in, kUp) || Pressed(in, kDown) || Pressed(in, kLeft) || Pressed(in, kRight) ||
                  Pressed(in, kSubmit) || Pressed(in, kCancel);
    if (!anyKey && !focused_) {
        return false;
    }
    std::vector<Element> all = Reachable();
    auto main = std::find_if(all.begin(), all.end(), [](const Element& e) {
        Button* b = AsButton(e.component);
        return b && b->submit;
    });
    if (main == all.end()) {
        // No menu is open: the keys belong to the game.
        focused_ = nullptr;
        return false;
    }
    auto focus = std::find_if(all.begin(), all.end(), [this](const Element& e) { return e.component == focused_; });
    if (focus == all.end()) {
        // The focused element went away with its panel; the keyboard goes on
        // in the panel that is open now.
        focused_ = keyboard_ ? main->component : nullptr;
        focus = keyboard_ ? main : all.end();
    }
    auto back = std::find_if(all.begin(), all.end(), [](const Element& e) {
        Button* b = AsButton(e.component);
        return b && b->cancel;
    });
    // Without a back button Escape stays the game's (the pause key).
    if (back != all.end() && Take(in, kCancel)) {
        AsButton(back->component)->Click();
        return false;
    }
    if (Take(in, kSubmit)) {
        keyboard_ = true;
        Submit(focus != all.end() ? *focus : *main);
        return false;
    }
    for (auto [press, direction] : {std::pair{&kUp, Vec2(0, 1)}, std::pair{&kDown, Vec2(0, -1)},
                                    std::pair{&kLeft, Vec2(-1, 0)}, std::pair{&kRight, Vec2(1, 0)}}) {
        if (!Take(in, *press)) {
            continue;
        }
        keyboard_ = true;
        if (focus == all.end()) {
            focused_ = main->component;
            return false;
        }
        auto* slider = dynamic_cast<Slider*>(focus->component);
        if (slider && direction.y == 0.0f) {
            float step = slider->wholeNumbers() ? 1.0f : (slider->maxValue() - slider->minValue()) / kSliderSteps;
            slider->SetValue(slider->value() + direction.x * step);
        } else {
            Move(all, *focus, direction);
        }
        return false;
    }
    return false;
}

void MenuKeys::Move(const std::vector<Element>& all, const Element& from, Vec2 direction) {
    // The gaps between the rectangles, along the way asked for and across
    // it: the row right above a wide button wins over a nearer-centred one
    // off to the side.
    auto gap = [](float loA, float hiA, float loB, float hiB) { return std::max({0.0f, loB - hiA, loA - hiB}); };
    const bool vertical = direction.x == 0.0f;
    const Element* best = nullptr;
    float bestScore = 0.0f;
    for (const Element& e : all) {
        Vec2 d = e.centre - from.centre;
        float along = d.x * direction.x + d.y * direction.y;
        if (e.component == from.component || along <= 1.0f) {
            continue;
        }
        float alongGap = vertical ? gap(from.min.y, from.max.y, e.min.y, e.max.y)
                                  : gap(from.min.x, from.max.x, e.min.x, e.max.x);
        float acrossGap = vertical ? gap(from.min.x, from.max.x, e.min.x, e.max.x)
                                   : gap(from.min.y, from.max.y, e.min.y, e.max.y);
        // The centres' distance only settles ties between equal gaps.
        float score = alongGap + kSidewaysWeight * acrossGap + 0.01f * glm::length(d);
        if (!best || score < bestScore) {
            best = &e;
            bestScore = score;
        }
    }
    if (best) {
        focused_ = best->component;
    }
}

void MenuKeys::Submit(const Element& e) {
    if (Button* b = AsButton(e.component)) {
        b->Click();
    }
}

} // namespace platform

#include "platform/ui/InterfaceSystem.h"

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <unordered_map>

namespace platform {

namespace {

/// Every enabled, active component that handles H on the nearest of `o`
/// and its parents that has one: a button's click and an event trigger's
/// press on the same object both hear the finger.
template <class H> std::vector<Component*> NearestHandlers(SceneObject* o) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr) {
        std::vector<Component*> found;
        for (const auto& c : o->components()) {
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) {
                found.push_back(c.get());
            }
        }
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

/// Scene order of every object: depth first, parents before children.
void Number(SceneObject& o, std::unordered_map<const SceneObject*, int>& order, int& next) {
    order[&o] = next++;
    Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        Number(t.child(i).object(), order, next);
    }
}

} // namespace

std::vector<Graphic*> InterfaceSystem::DrawList() const {
    std::vector<Graphic*> list;
    for (Graphic* g : engine_.FindComponents<Graphic>()) {
        if (g->enabled() && g->rect()) {
            list.push_back(g);
        }
    }
    std::unordered_map<const SceneObject*, int> order;
    int next = 0;
    for (SceneObject* root : engine_.roots()) {
        Number(*root, order, next);
    }
    auto key = [&order](Graphic* g) {
        Canvas* c = g->rect()->canvas();
        return std::pair<int, int>(c ? c->sortingOrder : 0, order[&g->object()]);
    };
    std::stable_sort(list.begin(), list.end(), [&key](Graphic* a, Graphic* b) { return key(a) < key(b); });
    return list;
}

Graphic* InterfaceSystem::HitTest(Vec2 screenPoint) const {
    std::vector<Graphic*> list = DrawList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = *it;
        if (g->raycastTarget && g->rect()->ContainsScreenPoint(screenPoint)) {
            return g;
        }
    }
    return nullptr;
}

SceneObject* InterfaceSystem::PressedObject(int id) const {
    auto it = presses_.find(id);
    return it == presses_.end() ? nullptr : it->second.hit;
}

bool InterfaceSystem::Reachable(Component* c) const {
    // Only pointers into this frame's live list are followed: a remembered
    // handler may have been destroyed since the press began.
    return c && std::find(live_.begin(), live_.end(), c) != live_.end() && c->isActiveAndEnabled();
}

PointerEventData InterfaceSystem::EventFor(const Press& p, Vec2 delta) const {
    PointerEventData e;
    e.pointerId = p.state->id;
    e.position = p.state->position;
    e.pressPosition = p.state->pressPosition;
    e.delta = delta;
    e.pressed = p.hit;
    e.pointer = PointerRef(p.state);
    return e;
}

void InterfaceSystem::DeliverEvents() {
    Input& input = engine_.input();
    // A mouse press that a key capture took is a binding, not a click.
    bool captured = keys_.Run();
    const auto& events = input.pointerEvents();
    if (events.empty() && presses_.empty()) {
        return;
    }
    live_ = engine_.FindComponents<Component>();
    for (const PointerEvent& ev : events) {
        switch (ev.kind) {
        case PointerEvent::Kind::Down:
            if (!captured) {
                Down(ev.id, ev.position);
            }
            break;
        case PointerEvent::Kind::Move:
            Move(ev.id, ev.position);
            break;
        case PointerEvent::Kind::Up:
            Up(ev.id, ev.position);
            break;
        }
    }
    // Presses whose pointer vanished without a lift end here.
    std::vector<int> vanished;
    for (const auto& [id, press] : presses_) {
        if (!input.pointers().count(id)) {
            vanished.push_back(id);
        }
    }
    for (int id : vanished) {
        Up(id, presses_[id].state->position);
    }
    live_.clear();
}

void InterfaceSystem::Down(int id, Vec2 position) {
    if (presses_.count(id)) {
        Up(id, presses_[id].state->position); // the lift was missed
    }
    Graphic* hit = HitTest(position);
    if (!hit) {
        return;
    }
    keys_.PointerPressed();
    Press p;
    p.state = std::make_shared<PointerState>(PointerState{id, position, position, true});
    p.hit = &hit->object();
    p.down = NearestHandlers<PointerDownHandler>(p.hit);
    p.drag = NearestHandlers<DragHandler>(p.hit);
    p.up = NearestHandlers<PointerUpHandler>(p.hit);
    p.click = NearestHandlers<PointerClickHandler>(p.hit);
    // Handlers found now are alive this frame.
    for (const auto* list : {&p.down, &p.drag, &p.up, &p.click}) {
        for (Component* c : *list) {
            if (std::find(live_.begin(), live_.end(), c) == live_.end()) {
                live_.push_back(c);
            }
        }
    }
    Press& stored = presses_[id] = p;
    PointerEventData e = EventFor(stored, Vec2(0.0f));
    for (Component* c : std::vector<Component*>(stored.down)) {
        if (Reachable(c)) {
            dynamic_cast<PointerDownHandler*>(c)->onPointerDown(e);
        }
    }
}

void InterfaceSystem::Move(int id, Vec2 position) {
    auto it = presses_.find(id);
    if (it == presses_.end()) {
        return;
    }
    Press& p = it->second;
    Vec2 delta = position - p.state->position;
    p.state->position = position;
    PointerEventData e = EventFor(p, delta);
    for (Component* c : std::vector<Component*>(p.drag)) {
        if (Reachable(c)) {
            dynamic_cast<DragHandler*>(c)->onDrag(e);
        }
    }
}

void InterfaceSystem::Up(int id, Vec2 position) {
    auto it = presses_.find(id);
    if (it == presses_.end()) {
        return;
    }
    Press p = it->second;
    presses_.erase(it);
    Vec2 delta = position - p.state->position;
    p.state->position = position;
    p.state->down = false;
    PointerEventData e = EventFor(p, delta);
    for (Component* c : p.up) {
        if (Reachable(c)) {
            dynamic_cast<PointerUpHandler*>(c)->onPointerUp(e);
        }
    }
    if (p.click.empty()) {
        return;
    }
    // A click when the finger lifts over the same handlers it pressed.
    Graphic* over = HitTest(position);
    if (over && NearestHandlers<PointerClickHandler>(&over->object()) == p.click) {
        for (Component* c : p.click) {
            if (Reachable(c)) {
                dynamic_cast<PointerClickHandler*>(c)->onPointerClick(e);
            }
        }
    }
}

} // namespace platform

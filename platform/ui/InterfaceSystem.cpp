/*
 * Finds what a pointer touches and carries each press from its down event to its lift.
 * DeliverEvents runs the menu keys first, then replays the frame's pointer events in order through
 * Down, Move and Up, which share presses_, one entry per pointer id. Down fills the entry with the
 * handlers it finds, Move and Up call those remembered handlers, and Up removes the entry. HitTest
 * walks DrawList backwards, so drawing and hitting follow one order.
 */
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
template <class H> std::vector<Ref<Component>> NearestHandlers(SceneObject* o) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr) {
        std::vector<Ref<Component>> found;
        for (const auto& c : o->components()) {
            // A disabled handler does not end the search: if it is the only one on its object, the
            // walk goes on and a parent's handler gets the event.
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) {
                found.push_back(Ref<Component>(c.get()));
            }
        }
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

bool SameHandlers(const std::vector<Ref<Component>>& a, const std::vector<Ref<Component>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Ref<Component>& x, const Ref<Component>& y) { return x.Same(y); });
}

/// Scene order of every object: depth first, parents before children.
void Number(SceneObject& o, std::unordered_map<const SceneObject*, int>& order, int& next) {
    // A parent takes its number before its children, and next is shared by the whole walk: a root
    // with two leaf children gives 0, 1 and 2, and the following root starts at 3.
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
        // Pairs compare by sortingOrder first and by scene order only when that is equal. A
        // graphic without a canvas sorts as if its canvas had order 0.
        return std::pair<int, int>(c ? c->sortingOrder : 0, order[&g->object()]);
    };
    // Graphics on the same object have equal keys; the stable sort keeps them in the order they
    // were found.
    std::stable_sort(list.begin(), list.end(), [&key](Graphic* a, Graphic* b) { return key(a) < key(b); });
    return list;
}

Graphic* InterfaceSystem::HitTest(Vec2 screenPoint) const {
    std::vector<Graphic*> list = DrawList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = *it;
        // A graphic that is no raycast target lets the point through to whatever lies behind it.
        if (g->raycastTarget && g->rect()->ContainsScreenPoint(screenPoint)) {
            return g;
        }
    }
    return nullptr;
}

bool InterfaceSystem::MenuOpen() const {
    for (Button* b : engine_.FindComponents<Button>()) {
        // Unlike HitTest, this does not ask what lies on top, so a covered main button still
        // counts.
        if (b->submit && b->interactable && b->enabled()) {
            return true;
        }
    }
    return false;
}

CursorState InterfaceSystem::ShownCursor() const {
    CursorState shown = engine_.input().cursor();
    if ((shown.locked || !shown.visible) && MenuOpen()) {
        shown.locked = false;
        shown.visible = true;
    }
    return shown;
}

SceneObject* InterfaceSystem::PressedObject(int id) const {
    auto it = presses_.find(id);
    return it == presses_.end() ? nullptr : it->second.hit.get();
}

Component* InterfaceSystem::Reachable(const Ref<Component>& handler) {
    // A remembered handler may have been destroyed since the press began.
    Component* c = handler.get();
    return c && c->isActiveAndEnabled() ? c : nullptr;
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
    // A frame without events must still go on while presses are held, or a vanished pointer would
    // not be noticed below.
    if (events.empty() && presses_.empty()) {
        return;
    }
    for (const PointerEvent& ev : events) {
        switch (ev.kind) {
        case PointerEvent::Kind::Down:
            // Only the down event is dropped. The later moves and lift of that pointer need no
            // such test, because Move and Up return when the id has no press.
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
    // The ids are collected first because Up erases from presses_, which would invalidate the
    // iterator of this loop.
    for (const auto& [id, press] : presses_) {
        if (!input.pointers().count(id)) {
            vanished.push_back(id);
        }
    }
    for (int id : vanished) {
        Up(id, presses_[id].state->position);
    }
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
    // Each kind of handler is searched for separately, so they may come from different objects: a
    // knob can take the drag while the panel above it in the tree takes the click.
    p.down = NearestHandlers<PointerDownHandler>(p.hit);
    p.drag = NearestHandlers<DragHandler>(p.hit);
    p.up = NearestHandlers<PointerUpHandler>(p.hit);
    p.click = NearestHandlers<PointerClickHandler>(p.hit);
    Press& stored = presses_[id] = p;
    PointerEventData e = EventFor(stored, Vec2(0.0f));
    // Loops over a copy, since the stored list goes away if a handler causes presses_ to be
    // cleared, as onSceneUnloading does.
    for (const Ref<Component>& h : std::vector<Ref<Component>>(stored.down)) {
        if (Component* c = Reachable(h)) {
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
    // Must be taken before the position is overwritten: a move from (10, 10) to (14, 10) gives (4,
    // 0), and the other order would give zero each time.
    Vec2 delta = position - p.state->position;
    p.state->position = position;
    PointerEventData e = EventFor(p, delta);
    for (const Ref<Component>& h : std::vector<Ref<Component>>(p.drag)) {
        if (Component* c = Reachable(h)) {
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
    // The press ends before its handlers run, so IsPointerOnElement is already false inside them.
    // The local copy keeps the handler lists and the state alive for the rest of the method.
    presses_.erase(it);
    Vec2 delta = position - p.state->position;
    p.state->position = position;
    p.state->down = false;
    PointerEventData e = EventFor(p, delta);
    // Pointer-up handlers come before the click, so a Button has cleared its pressed state by the
    // time its listeners run.
    for (const Ref<Component>& h : p.up) {
        if (Component* c = Reachable(h)) {
            dynamic_cast<PointerUpHandler*>(c)->onPointerUp(e);
        }
    }
    if (p.click.empty()) {
        return;
    }
    // A click when the finger lifts over the same handlers it pressed.
    Graphic* over = HitTest(position);
    // Handlers are compared, not the graphics hit, so pressing a button's image and lifting over a
    // child graphic of that button is still a click. The hit test is made after the pointer-up
    // handlers, so it sees the changes they made.
    if (over && SameHandlers(NearestHandlers<PointerClickHandler>(&over->object()), p.click)) {
        for (const Ref<Component>& h : p.click) {
            if (Component* c = Reachable(h)) {
                dynamic_cast<PointerClickHandler*>(c)->onPointerClick(e);
            }
        }
    }
}

} // namespace platform

#pragma once
// What the interface tells the elements under a finger or the mouse. An
// element (or one of its parents) receives an event by implementing the
// handler for it; the interface's event system finds the nearest one up
// the hierarchy from the element that was hit, and calls it only while that
// component is enabled and its object active.
//
// Screen positions are in window pixels, origin bottom-left, y up.

#include "platform/math/Math.h"

#include <memory>

namespace platform {

class SceneObject;

/// The live state of one press: where the finger is now. The event system
/// updates it until the finger lifts; after that it keeps the last position.
struct PointerState {
    int id = 0;
    Vec2 position{0.0f};      ///< current position
    Vec2 pressPosition{0.0f}; ///< where the finger came down
    bool down = true;         ///< false once lifted
};

/// A checkable reference to a press that an element may keep after the
/// pointer-down event (the touch look reads the finger's live position each
/// frame). An empty reference reports position (0, 0) and is not down.
class PointerRef {
public:
    PointerRef() = default;
    explicit PointerRef(std::shared_ptr<const PointerState> s) : state_(std::move(s)) {}
    explicit operator bool() const { return static_cast<bool>(state_); }
    int id() const { return state_ ? state_->id : -1; }
    Vec2 position() const { return state_ ? state_->position : Vec2(0.0f); }
    Vec2 pressPosition() const { return state_ ? state_->pressPosition : Vec2(0.0f); }
    bool down() const { return state_ && state_->down; }

private:
    std::shared_ptr<const PointerState> state_;
};

struct PointerEventData {
    /// 0 is the mouse; fingers count from 1.
    int pointerId = 0;
    /// The pointer's position at this event.
    Vec2 position{0.0f};
    /// Where the press began.
    Vec2 pressPosition{0.0f};
    /// Movement since the previous event of this press (0 at the press).
    Vec2 delta{0.0f};
    /// The element hit when the press began (the object of the graphic).
    SceneObject* pressed = nullptr;
    /// The live press, for handlers that follow the finger between events.
    PointerRef pointer;
};

/// A finger or mouse button came down on the element.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEventData& e) = 0;
};

/// The finger that pressed the element lifted, wherever it is now.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEventData& e) = 0;
};

/// The finger that pressed the element moved (wherever it is now).
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(const PointerEventData& e) = 0;
};

/// A press and a lift over the same element.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEventData& e) = 0;
};

} // namespace platform

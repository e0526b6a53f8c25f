#pragma once
// The interface's event system: each frame (step 3 of the frame) it reads
// the frame's pointer events from Input and sends them to the interface
// elements.
//
//   - Hit test: among the active, enabled graphics with raycastTarget whose
//     rectangle holds the point, the one drawn last wins. Drawing order is
//     canvas sortingOrder, then scene order, depth first: later siblings and
//     children are drawn above earlier ones and above their parents.
//   - Pointer down: the press belongs to the element hit. Its handlers are
//     found from the hit object up through its parents: the nearest
//     pointer-down handler gets the down event now; the nearest drag,
//     pointer-up and click handlers are remembered for the press.
//   - Moves of that pointer go to the press's drag handler, with the live
//     position, wherever the finger is now; the lift goes to its pointer-up
//     handler; a lift over the element whose click handler took the press
//     is a click.
//   - Each pointer (mouse 0, fingers from 1) has its own press, so a second
//     finger on another element never reaches the first finger's element.
//   - Handlers only receive events while enabled and active. A pointer that
//     vanishes without a lift (focus lost) ends its press with a lift at its
//     last position.
//   - The keyboard and the gamepad drive the menus (MenuKeys): the arrows
//     move a visible focus, Enter, Space and E press the focused button or
//     else the topmost main button (Button::submit) that a finger could
//     press now, Escape the panel's back button. So every panel answers the
//     keys without code of its own. A key that pressed a button is not seen
//     pressed by the game that frame.
// Cursor lock and visibility live in Input::cursor(): what the game asks
// for. While a menu is open (a main button can be pressed: the pause panel,
// an ad's card, the lose or win screen) the window shows the pointer free
// whatever the game asked, so a desktop player whose mouse the view had
// captured can still click the menu's buttons; once the menu goes, the
// game's own cursor state is back without anyone restoring it.

#include "platform/math/Math.h"
#include "platform/scene/Engine.h"
#include "platform/ui/MenuKeys.h"
#include "platform/ui/PointerEvents.h"

#include <map>
#include <memory>
#include <vector>

namespace platform {

class Graphic;
class Component;

class InterfaceSystem : public EngineSystem {
public:
    explicit InterfaceSystem(Engine& engine) : engine_(engine), keys_(engine, *this) {}

    /// The frame's interface phase: key captures, menu keys and pointer
    /// events (down, drag, up, clicks).
    void DeliverEvents();
    void onSceneUnloading() override {
        presses_.clear();
        keys_.Clear();
    }
    /// The menus' keys: the focus and the capture of a key to bind.
    MenuKeys& keys() { return keys_; }
    const MenuKeys& keys() const { return keys_; }

    /// Active, enabled graphics with a rectangle, back to front (what the
    /// renderer draws, in the order it draws them).
    std::vector<Graphic*> DrawList() const;
    /// The top raycast target under a screen point, or null.
    Graphic* HitTest(Vec2 screenPoint) const;
    /// Whether a menu is open: an active, enabled, interactable main button
    /// (Button::submit) is on the screen, covered or not.
    bool MenuOpen() const;
    /// The cursor as the window shows it: the game's (Input::cursor()), but
    /// free and visible while a menu is open.
    CursorState ShownCursor() const;
    /// Whether pointer `id` is pressing an interface element now.
    bool IsPointerOnElement(int id) const { return presses_.count(id) != 0; }
    /// The object pointer `id` pressed, or null.
    SceneObject* PressedObject(int id) const;

private:
    struct Press {
        std::shared_ptr<PointerState> state;
        Ref<SceneObject> hit;
        // Handlers found when the press began; a destroyed one resolves to null.
        std::vector<Ref<Component>> down;
        std::vector<Ref<Component>> drag;
        std::vector<Ref<Component>> up;
        std::vector<Ref<Component>> click;
    };
    void Down(int id, Vec2 position);
    void Move(int id, Vec2 position);
    void Up(int id, Vec2 position);
    PointerEventData EventFor(const Press& p, Vec2 delta) const;
    /// A handler remembered for a press, if it may receive events now.
    static Component* Reachable(const Ref<Component>& c);

    Engine& engine_;
    MenuKeys keys_;
    std::map<int, Press> presses_;
};

} // namespace platform

/*
 * Turns the state of a running scene into one FrameView, the plain description of a picture that
 * the renderer draws. CollectFrame runs the collectors in a fixed order over a single frame
 * object, and they fill it in place. Camera and settings are copied field by field, meshes and
 * lights become lists, and the interface is walked as a tree, then flattened and sorted into
 * drawing order. ProjectToScreen stands apart and maps a world point to window pixels for a given
 * camera.
 */
#include "platform/render/SceneView.h"

#include "platform/graphics/Camera.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderSettings.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/ui/RectTransform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace platform {

namespace {

// With no main camera, or an inactive one, hasCamera keeps its default, and CollectFrame uses that
// flag to decide whether to gather the 3D scene.
void CollectCamera(Engine& engine, FrameView& frame) {
    Camera* camera = MainCamera(engine);
    if (!camera || !camera->isActiveAndEnabled()) {
        return;
    }
    frame.hasCamera = true;
    frame.camera.position = camera->transform().position();
    frame.camera.rotation = camera->transform().rotation();
    frame.camera.fieldOfView = camera->fieldOfView;
    frame.camera.nearClip = camera->nearClipPlane;
    frame.camera.farClip = camera->farClipPlane;
    frame.camera.background = camera->backgroundColor;
}

// Assigns single fields rather than replacing the whole look, because look.time has already been
// set by CollectFrame and must survive. Without settings in the scene the look keeps its defaults.
void CollectLook(Engine& engine, FrameView& frame) {
    RenderSettings* settings = FindRenderSettings(engine);
    if (!settings) {
        return;
    }
    frame.look.ambient = settings->ambientColor;
    frame.look.fog = settings->fog;
    frame.look.fogColor = settings->fogColor;
    frame.look.fogStart = settings->fogStart;
    frame.look.fogEnd = settings->fogEnd;
    frame.look.fogDensity = settings->fogDensity;
    frame.look.overlay = settings->overlayColor;
    frame.look.exposure = settings->exposure;
    frame.look.toneMapping = settings->toneMapping;
    frame.look.vignette = settings->vignette;
    frame.look.grain = settings->grain;
    frame.look.shadows = settings->shadows;
    frame.look.shadowLights = settings->shadowLights;
    frame.look.shadowResolution = settings->shadowResolution;
    frame.look.shadowSoftness = settings->shadowSoftness;
    frame.look.shadowStrength = settings->shadowStrength;
    frame.look.shadowBias = settings->shadowBias;
}

void CollectMeshes(Engine& engine, FrameView& frame) {
    for (MeshRenderer* r : engine.FindComponents<MeshRenderer>()) {
        if (!r->visible()) {
            continue;
        }
        const Mesh* mesh = r->geometry();
        if (!mesh) {
            continue;
        }
        // A transparent mesh is never marked as a shadow caster, even when castShadows is set on
        // it.
        frame.meshes.push_back({mesh, r->transform().localToWorld(), r->drawColor(), r->emission,
                                r->textureImage(), r->textureScale, r->bump,
                                r->castShadows && !r->transparent, r});
    }
}

void CollectLights(Engine& engine, FrameView& frame) {
    for (Light* l : engine.FindComponents<Light>()) {
        if (!l->shining()) {
            continue;
        }
        LightDraw d;
        // A type that is neither Spot nor Directional ends up as Point.
        d.kind = l->type == LightType::Spot          ? LightDraw::Kind::Spot
                 : l->type == LightType::Directional ? LightDraw::Kind::Directional
                                                     : LightDraw::Kind::Point;
        d.position = l->transform().position();
        d.direction = l->transform().forward();
        d.color = l->color;
        // Each lamp flickers on its own clock, seeded by where it hangs.
        float seed = d.position.x * 12.9898f + d.position.y * 78.233f + d.position.z * 37.719f;
        // A lamp at (1, 2, 0) gets the seed 12.9898 + 156.466 = 169.4558. Lamps at the same
        // position share a seed, and a lamp that moves changes its own.
        d.intensity = l->intensity * Light::Flicker(l->flicker, l->flickerSpeed, frame.look.time, seed);
        d.range = l->range;
        d.spotAngle = l->spotAngle;
        d.shadows = l->shadows;
        frame.lights.push_back(d);
    }
}

// The default case takes the three right-hand anchors.
UiDraw::Align AlignX(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
        return UiDraw::Align::Start;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
        return UiDraw::Align::Middle;
    default:
        return UiDraw::Align::End;
    }
}

// Upper anchors map to End and lower ones to Start because y grows upwards here, so the end of the
// vertical axis is the top.
UiDraw::Align AlignY(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
        return UiDraw::Align::End;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
        return UiDraw::Align::Middle;
    default:
        return UiDraw::Align::Start;
    }
}

// The sorting order is needed only until CollectInterface has sorted the list; after that just the
// draw is kept.
struct PendingUi {
    int sortingOrder;
    UiDraw draw;
};

/// The frame around the element that has the menus' keyboard focus.
constexpr Color kFocusColour{1.0f, 0.82f, 0.35f, 1.0f};
constexpr float kFocusWidth = 3.0f; // pixels

// Compares addresses only, so the focused component matches solely on the object that owns it, not
// on a parent or child.
bool HasFocus(const SceneObject& object, const Component* focused) {
    if (!focused) {
        return false;
    }
    for (const auto& c : object.components()) {
        if (c.get() == focused) {
            return true;
        }
    }
    return false;
}

// Builds the frame from four strips lying outside the rectangle, so the element itself stays
// uncovered. The bottom and top strips include the corners, and the side strips fit between them.
// For (10, 10) to (110, 40) and a width of 3, the bottom runs from (7, 7) to (113, 10) and the
// left from (7, 10) to (10, 40).
void PushFocusFrame(const ScreenRect& r, int sortingOrder, std::vector<PendingUi>& out) {
    auto edge = [&](Vec2 lo, Vec2 hi) {
        UiDraw d;
        d.rect = {lo, hi};
        d.color = kFocusColour;
        out.push_back({sortingOrder, std::move(d)});
    };
    float w = kFocusWidth;
    edge(Vec2(r.min.x - w, r.min.y - w), Vec2(r.max.x + w, r.min.y));
    edge(Vec2(r.min.x - w, r.max.y), Vec2(r.max.x + w, r.max.y + w));
    edge(Vec2(r.min.x - w, r.min.y), Vec2(r.min.x, r.max.y));
    edge(Vec2(r.max.x, r.min.y), Vec2(r.max.x + w, r.max.y));
}

// Depth first from the roots: parents are drawn before (under) children.
void WalkInterface(SceneObject& object, std::vector<PendingUi>& out, const Component* focused) {
    // Returning here also drops the whole subtree below an inactive object.
    if (!object.activeInHierarchy()) {
        return;
    }
    for (const auto& c : object.components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (!graphic || !graphic->enabled()) {
            continue;
        }
        RectTransform* rect = graphic->rect();
        if (!rect) {
            continue;
        }
        UiDraw d;
        d.rect = rect->screenRect();
        d.color = graphic->color;
        if (auto* image = dynamic_cast<Image*>(graphic)) {
            d.shape = image->shape == ImageShape::Circle ? UiDraw::Shape::Circle : UiDraw::Shape::Rect;
        } else if (auto* text = dynamic_cast<Text*>(graphic)) {
            d.kind = UiDraw::Kind::Text;
            d.text = text->text;
            d.fontSize = text->fontSize * rect->scaleFactor();
            d.alignX = AlignX(text->alignment);
            d.alignY = AlignY(text->alignment);
            d.wrap = text->wrap;
        } else {
            continue;
        }
        Canvas* canvas = rect->canvas();
        int order = canvas ? canvas->sortingOrder : 0;
        // Only quads are framed, so a label on the focused object does not add a second frame
        // around its text.
        bool framed = d.kind == UiDraw::Kind::Quad && HasFocus(object, focused);
        // Copied before the move, since d must not be read afterwards. A reference into the list
        // would not do either, as pushing the strips can reallocate it.
        ScreenRect r = d.rect;
        out.push_back({order, std::move(d)});
        if (framed) {
            PushFocusFrame(r, order, out);
        }
    }
    Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        WalkInterface(t.child(i).object(), out, focused);
    }
}

void CollectInterface(Engine& engine, FrameView& frame) {
    std::vector<PendingUi> pending;
    const InterfaceSystem* ui = engine.Service<InterfaceSystem>();
    const Component* focused = ui ? ui->keys().focused() : nullptr;
    for (SceneObject* root : engine.roots()) {
        WalkInterface(*root, pending, focused);
    }
    // The sort must be stable: equal orders keep the sequence of the walk, which puts children
    // over their parents and a focus frame right after its element. Orders 0, 5, 0 become 0, 0, 5
    // with the two zeros unswapped.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingUi& a, const PendingUi& b) { return a.sortingOrder < b.sortingOrder; });
    frame.ui.reserve(pending.size());
    for (PendingUi& p : pending) {
        frame.ui.push_back(std::move(p.draw));
    }
}

} // namespace

FrameView CollectFrame(Engine& engine) {
    FrameView frame;
    CollectCamera(engine, frame);
    // Has to be set before CollectLights, which feeds this time to the flicker.
    frame.look.time = static_cast<float>(engine.time().time);
    CollectLook(engine, frame);
    if (frame.hasCamera) {
        CollectMeshes(engine, frame);
        CollectLights(engine, frame);
    }
    CollectInterface(engine, frame);
    return frame;
}

// The field of view is vertical, in degrees, and the result has its origin at the bottom left. At
// 90 degrees in an 800 x 600 window, a point 1 up and 2 ahead of the camera gives ndcY 0.5 and
// lands at (400, 450, 2).
Vec3 ProjectToScreen(const CameraView& camera, Vec3 world, int width, int height) {
    Vec3 local = glm::inverse(camera.rotation) * (world - camera.position);
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    float f = 1.0f / std::tan(camera.fieldOfView * kDegToRad * 0.5f);
    // Avoids dividing by zero or a negative depth. The returned z is the unclamped one, so callers
    // can tell from a value of zero or less that the point is not in front and its x and y mean
    // nothing.
    float z = std::max(local.z, 1e-6f);
    float ndcX = local.x * f / aspect / z;
    float ndcY = local.y * f / z;
    return {(ndcX + 1.0f) * 0.5f * static_cast<float>(width),
            (ndcY + 1.0f) * 0.5f * static_cast<float>(height), local.z};
}

} // namespace platform

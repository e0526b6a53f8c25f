// The physics world's contact reports. After each step the contacts are
// gathered from Bullet (solid manifolds, trigger overlaps measured afresh),
// compared with the pairs in contact after the last step, and the changes
// delivered to the behaviours of both objects: trigger enter, stay and exit,
// collision enter.

#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace platform {

using namespace physics_detail;

namespace {

/// A contact point this close (or overlapping) begins a contact. A solid
/// contact lasts while Bullet keeps any point of the pair (resting bodies
/// bob by less than its breaking distance); a trigger overlap ends as soon
/// as the shapes are apart by more than kTriggerKeep.
constexpr float kTouchDistance = 1e-3f;
constexpr float kTriggerKeep = 5e-3f;

/// The closest point of a pair of colliders seen in this step's contacts.
struct SeenPair {
    ColliderSlot* a = nullptr;
    ColliderSlot* b = nullptr;
    float minDistance = 0.0f;
    btVector3 point{0, 0, 0};
    btVector3 normalTowardA{0, 0, 0};
};
/// Keyed by the registration serials of the two colliders, lower first.
using SeenPairs = std::map<std::pair<int, int>, SeenPair>;

/// A change to deliver; the serials tell whether both colliders are still
/// the ones that met when the report is delivered.
struct Report {
    enum Kind { Enter, Stay, Exit, Collide } kind;
    Collider* a;
    Collider* b;
    int serialA;
    int serialB;
    SeenPair seen;
};

bool StillThere(Collider* c, int serial) {
    ColliderSlot* s = ColliderAccess::Slot(*c);
    return s && s->serial == serial;
}

/// Keeps the closest point of each pair.
void Note(SeenPairs& seen, ColliderSlot* a, ColliderSlot* b, float d, const btVector3& point,
          const btVector3& normalOnB) {
    if (!a || !b || a == b) {
        return;
    }
    bool swap = a->serial > b->serial;
    auto key = swap ? std::make_pair(b->serial, a->serial) : std::make_pair(a->serial, b->serial);
    auto [it, fresh] = seen.try_emplace(key);
    SeenPair& s = it->second;
    if (fresh || d < s.minDistance) {
        s.a = swap ? b : a;
        s.b = swap ? a : b;
        s.minDistance = d;
        s.point = point;
        s.normalTowardA = swap ? -normalOnB : normalOnB;
    }
}

bool IsTrigger(const btCollisionObject* o) {
    auto* ref = static_cast<const ObjectRef*>(o->getUserPointer());
    return ref && ref->collider && ref->collider->collider->isTrigger();
}

/// Notes every point of a pair of objects within kTriggerKeep.
struct Overlap : btCollisionWorld::ContactResultCallback {
    SeenPairs& seen;
    explicit Overlap(SeenPairs& s) : seen(s) { m_closestDistanceThreshold = kTriggerKeep; }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        Note(seen, Resolve(w0->getCollisionObject(), i0), Resolve(w1->getCollisionObject(), i1),
             cp.getDistance(), cp.getPositionWorldOnB(), cp.m_normalWorldOnB);
        return 0;
    }
};

/// Gather: the pairs of colliders touching after this step. Solid contacts
/// come from Bullet's manifolds. Trigger overlaps are measured afresh for
/// each pair of objects the broadphase keeps together: a manifold's old
/// points lag behind a shape sliding out of a zone.
SeenPairs GatherContacts(WorldImpl& w) {
    SeenPairs seen;
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> triggerPairs;
    int manifolds = w.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) {
            continue;
        }
        if (IsTrigger(m->getBody0()) || IsTrigger(m->getBody1())) {
            triggerPairs.emplace_back(m->getBody0(), m->getBody1());
            continue;
        }
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Note(seen, Resolve(m->getBody0(), pt.m_index0), Resolve(m->getBody1(), pt.m_index1),
                 pt.getDistance(), pt.getPositionWorldOnB(), pt.m_normalWorldOnB);
        }
    }
    std::sort(triggerPairs.begin(), triggerPairs.end());
    triggerPairs.erase(std::unique(triggerPairs.begin(), triggerPairs.end()), triggerPairs.end());
    for (auto [a, b] : triggerPairs) {
        Overlap cb(seen);
        w.world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), cb);
    }
    return seen;
}

/// Diff: compares what was seen with the pairs in contact before, updates
/// those and lists the changes in the order they are delivered (exits of
/// ended pairs first, then enters, stays and collisions).
std::vector<Report> DiffContacts(WorldImpl& w, SeenPairs& seen) {
    std::vector<Report> reports;
    for (auto it = w.pairs.begin(); it != w.pairs.end();) {
        auto s = seen.find(it->first);
        bool gone = s == seen.end() || (it->second.trigger && s->second.minDistance > kTriggerKeep);
        if (gone) {
            if (s != seen.end()) {
                seen.erase(s); // apart: not a new contact either
            }
            if (it->second.trigger) {
                reports.push_back(
                    {Report::Exit, it->second.a, it->second.b, it->first.first, it->first.second, {}});
            }
            it = w.pairs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, s] : seen) {
        bool trigger = s.a->collider->isTrigger() || s.b->collider->isTrigger();
        auto it = w.pairs.find(key);
        if (it != w.pairs.end() && it->second.trigger != trigger) {
            if (it->second.trigger) {
                reports.push_back({Report::Exit, it->second.a, it->second.b, key.first, key.second, {}});
            }
            w.pairs.erase(it);
            it = w.pairs.end();
        }
        if (it == w.pairs.end()) {
            if (s.minDistance > kTouchDistance) {
                continue;
            }
            w.pairs[key] = Pair{s.a->collider, s.b->collider, trigger};
            reports.push_back({trigger ? Report::Enter : Report::Collide, s.a->collider, s.b->collider,
                               key.first, key.second, s});
        } else if (trigger) {
            reports.push_back({Report::Stay, s.a->collider, s.b->collider, key.first, key.second, {}});
        }
    }
    return reports;
}

/// Delivers one contact report to the components of the collider's object
/// and of its rigid body's owner (`name` names the hook for the log).
template <class Fn> void DeliverTo(Collider& self, const char* name, Fn&& hook) {
    SceneObject* targets[2] = {&self.object(), nullptr};
    if (ColliderSlot* s = ColliderAccess::Slot(self); s && s->attached) {
        SceneObject* owner = &s->attached->rb->object();
        if (owner != targets[0]) {
            targets[1] = owner;
        }
    }
    for (SceneObject* o : targets) {
        if (!o) {
            continue;
        }
        std::vector<Component*> list;
        list.reserve(o->components().size());
        for (const auto& c : o->components()) {
            list.push_back(c.get());
        }
        for (Component* c : list) {
            if (c->isActiveAndEnabled()) {
                RunHook(*c, name, [&] { hook(*c); });
            }
        }
    }
}

enum class TriggerEvent { Enter, Stay, Exit };

void DeliverTrigger(TriggerEvent e, Collider& a, Collider& b) {
    const char* name = e == TriggerEvent::Enter  ? "onTriggerEnter"
                       : e == TriggerEvent::Stay ? "onTriggerStay"
                                                 : "onTriggerExit";
    auto send = [e, name](Collider& self, Collider& other) {
        DeliverTo(self, name, [&](Component& c) {
            switch (e) {
            case TriggerEvent::Enter:
                c.onTriggerEnter(other);
                break;
            case TriggerEvent::Stay:
                c.onTriggerStay(other);
                break;
            case TriggerEvent::Exit:
                c.onTriggerExit(other);
                break;
            }
        });
    };
    send(a, b);
    send(b, a);
}

btVector3 VelocityAt(const ColliderSlot& s, const btVector3& p) {
    if (s.mover) {
        return ToBt(s.mover->velocity());
    }
    BodySlot* b = s.compoundOf ? s.compoundOf : s.attached;
    if (!b || !b->body) {
        return btVector3(0, 0, 0);
    }
    btVector3 rel = p - b->body->getWorldTransform().getOrigin();
    if (b->kinematic) {
        return b->body->getVelocityInLocalPoint(rel);
    }
    return b->preLinear + b->preAngular.cross(rel);
}

/// A collision enter to both sides, each told of the other, the normal
/// toward itself and the speed at which the other came at it.
void DeliverCollision(const Report& r) {
    btVector3 rel = VelocityAt(*r.seen.a, r.seen.point) - VelocityAt(*r.seen.b, r.seen.point);
    auto send = [&](Collider& self, Collider& other, btVector3 normal, btVector3 relative) {
        Collision c;
        c.collider = &other;
        c.rigidbody = other.attachedRigidbody();
        c.object = &other.hitObject();
        c.thisCollider = &self;
        c.point = FromBt(r.seen.point);
        c.normal = FromBt(normal);
        c.relativeVelocity = FromBt(relative);
        c.relativeSpeed = glm::length(c.relativeVelocity);
        DeliverTo(self, "onCollisionEnter", [&](Component& comp) { comp.onCollisionEnter(c); });
    };
    send(*r.a, *r.b, r.seen.normalTowardA, rel);
    if (StillThere(r.b, r.serialB) && StillThere(r.a, r.serialA)) {
        send(*r.b, *r.a, -r.seen.normalTowardA, -rel);
    }
}

/// Deliver: each report whose colliders are still there; a hook may have
/// destroyed or disabled one, or ended a pair, since the list was made.
void DeliverReports(const WorldImpl& w, const std::vector<Report>& reports) {
    for (const Report& r : reports) {
        if (!StillThere(r.a, r.serialA) || !StillThere(r.b, r.serialB)) {
            continue;
        }
        bool paired = w.pairs.count({r.serialA, r.serialB}) > 0;
        switch (r.kind) {
        case Report::Enter:
            if (paired) {
                DeliverTrigger(TriggerEvent::Enter, *r.a, *r.b);
            }
            break;
        case Report::Stay:
            if (paired) {
                DeliverTrigger(TriggerEvent::Stay, *r.a, *r.b);
            }
            break;
        case Report::Exit:
            DeliverTrigger(TriggerEvent::Exit, *r.a, *r.b);
            break;
        case Report::Collide:
            DeliverCollision(r);
            break;
        }
    }
}

} // namespace

void PhysicsWorld::ReportContacts() {
    SeenPairs seen = GatherContacts(*impl_);
    std::vector<Report> reports = DiffContacts(*impl_, seen);
    DeliverReports(*impl_, reports);
}

void PhysicsWorld::ExitPairsOf(Collider& c) {
    int serial = c.slot_->serial;
    std::vector<Pair> exits;
    for (auto it = impl_->pairs.begin(); it != impl_->pairs.end();) {
        if (it->first.first == serial || it->first.second == serial) {
            if (it->second.trigger) {
                exits.push_back(it->second);
            }
            it = impl_->pairs.erase(it);
        } else {
            ++it;
        }
    }
    for (Pair& p : exits) {
        DeliverTrigger(TriggerEvent::Exit, *p.a, *p.b);
    }
}

} // namespace platform

// The level audit: everything the game's behaviours expect of "GameScene" is
// there and wired. A behaviour, a kind of usable object or a checkpoint that
// the level does not carry never happens for a player, however well its code
// is tested, so this lists by name what the level lacks.
//
// kNotYetInTheLevel names what is known to be missing today. The test fails
// for anything missing that is not on that list, and for anything on the
// list that the level now has (take it off the list then).

#include "tests/support/EngineFixture.h"

#include "platform/reflect/Reflect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace platform;

namespace {

const std::set<std::string> kNotYetInTheLevel = {};

// Reference fields that may stay empty in a correctly built level: found at
// run time, filled while playing, or optional by design.
const std::set<std::string> kReferencesSetInPlay = {
    "AICharacterControl.target", // where the brain sends the enemy now
    "EnemyVision.SpottedObject", // what the sight last fell on
    "Joint.connectedBody",       // empty: the joint holds on to the world
    "Slider.handleRect",         // a slider may be drawn without a handle
    // Found at start with phone controls, empty with the keyboard and mouse.
    "PlayerViewRay.PutButton",
    "PlayerViewRay.Controls",
    "HangedPlayer.ActionButtonParrent",
    "LosePlayer.UI",
    "ForCamRotate.SliderSens",        // the sensitivity slider may be absent
    "ForCamRotate.Target",            // only its follow step uses it
    "LosePlayer.viewDirectionMarker", // looked up when the caught player turns
    "LosePlayer.NightMare",           // the enemy, recorded when it touches the player
    // The action objects' references depend on their kind: checked by kind below.
    "ActionObject.Hint",
    "ActionObject.DirtArea",
    "ActionObject.LinkObject",
    "ActionObject.ActionSoundEnd",
    "ActionObject.PlayerMiss",
    "ActionObject.m_Animator",
};

class Audit {
public:
    // `freed`: the store says the player is off the hook, so the free player
    // (rather than the hanging body) has had its first frame. Either way the
    // intro has played: while it plays the hanging body waits, unstarted.
    explicit Audit(bool freed) {
        e_->prefs().SetInt("Intro", 1);
        if (freed) {
            e_->prefs().SetInt("hookFree", 1);
        }
        e_->LoadSceneNow("GameScene");
        e_->RunFrame(0.02f);
        all_ = e_->AllObjects();
        for (SceneObject* o : all_) {
            for (const auto& c : o->components()) {
                byType_[c->type().name].push_back(c.get());
            }
        }
    }

    void Need(bool present, const std::string& what) { (present ? present_ : missing_).insert(what); }
    bool HasType(const std::string& type) const { return byType_.count(type) > 0; }
    bool HasTag(const std::string& tag) const {
        return std::any_of(all_.begin(), all_.end(), [&](SceneObject* o) { return o->tag() == tag; });
    }
    SceneObject* Named(const std::string& path) const {
        for (SceneObject* o : all_) {
            std::string full = o->path();
            if (full == path || (full.size() > path.size() && full.ends_with("/" + path))) {
                return o;
            }
        }
        return nullptr;
    }
    // A bool field that is true on at least one component of the type.
    bool AnyFlag(const std::string& type, const std::string& field) const {
        auto it = byType_.find(type);
        if (it == byType_.end()) {
            return false;
        }
        return std::any_of(it->second.begin(), it->second.end(), [&](const Component* c) {
            const FieldInfo* f = c->type().FindField(field);
            return f && f->write(c) == true;
        });
    }
    bool ToolOnLayer(const std::string& layer) const {
        int index = e_->tags().Layer(layer).value_or(-1);
        return std::any_of(all_.begin(), all_.end(),
                           [&](SceneObject* o) { return o->tag() == "Tools" && o->layer() == index; });
    }
    // What each kind of usable object needs besides its flag.
    void ActionObjectsByKind() {
        auto flag = [](const Component* c, const char* f) {
            return c->type().FindField(f)->write(c) == true;
        };
        auto set = [](const Component* c, const char* f) {
            nlohmann::json v = c->type().FindField(f)->write(c);
            return !v.is_null() && !(v.is_array() && v.empty());
        };
        for (const Component* c : byType_["ActionObject"]) {
            std::string at = " on " + c->object().path();
            if (flag(c, "ByTool")) {
                Need(set(c, "Hint"), "hint for a missing tool" + at);
            }
            if (flag(c, "DigObject") || flag(c, "Cell") || flag(c, "AxeWall")) {
                Need(set(c, "WallHoleStages"), "stages of the hole" + at);
            }
            if (flag(c, "DigObject") || flag(c, "Cell")) {
                Need(set(c, "DirtArea"), "area where the dirt falls" + at);
            }
            for (const char* kind : {"ScrewedObject", "Box", "LockedDoor", "Cutscene"}) {
                if (flag(c, kind)) {
                    Need(set(c, "LinkObject"), std::string("linked object of the ") + kind + at);
                }
            }
            if (flag(c, "HangedDeadBody")) {
                Need(set(c, "PlayerMiss"), "the missing-player object" + at);
            }
        }
    }

    // Every reference field of every behaviour placed in the level.
    void References() {
        for (const auto& [type, comps] : byType_) {
            for (const Component* c : comps) {
                for (const FieldInfo& f : c->type().fields) {
                    if (!f.reference) {
                        continue;
                    }
                    std::string key = type + "." + f.name;
                    if (kReferencesSetInPlay.count(key)) {
                        continue;
                    }
                    nlohmann::json v = f.write(c);
                    bool unset = v.is_null() ||
                                 (v.is_array() &&
                                  std::any_of(v.begin(), v.end(), [](const auto& x) { return x.is_null(); }));
                    Need(!unset, "reference " + key + " on " + c->object().path());
                }
            }
        }
    }

    std::set<std::string> missing_, present_;

private:
    std::unique_ptr<Engine> e_ = testing_support::MakeEngine();
    std::vector<SceneObject*> all_;
    std::map<std::string, std::vector<const Component*>> byType_;
};

void Check(Audit& a) {
    // The behaviours of the game, each placed somewhere in the level.
    for (const char* type : {"GameManager",
                             "Save",
                             "DirtCounter",
                             "Intro",
                             "Cutscene",
                             "PlayerScene",
                             "Ending",
                             "FirstPersonController",
                             "DinamicJoystick",
                             "ForCamRotate",
                             "Rotation_Panel",
                             "HangedPlayer",
                             "HangTrigger",
                             "PlayerViewRay",
                             "Inventory",
                             "PlayerHands",
                             "ToolSounds",
                             "ActionObject",
                             "ObjectIdentificator",
                             "HideDirtArea",
                             "Doors",
                             "Safe",
                             "Mug",
                             "AICharacterControl",
                             "ThirdPersonCharacter",
                             "EnemyVision",
                             "HorseSounds",
                             "LosePlayer",
                             "LoseHints",
                             "Thunder",
                             "SoundEnder",
                             "SoundRandomiser",
                             "SoundBackground",
                             "SoundDrop",
                             "SoundSetting",
                             "SoundOff",
                             "HintOff",
                             "AdsController",
                             "Ads_Varnex",
                             "Ads_Orvia"}) {
        a.Need(a.HasType(type), std::string("behaviour ") + type);
    }
    // The tags and names other behaviours look up. The mug's alarm point is
    // not among them: the mug leaves it where it breaks.
    for (const char* tag :
         {"GameManager", "Player", "Enemy", "PlayerRoot", "ActionObject", "Tools", "Throwing",
          "PasswordButton", "SafeEnemyTarget", "Waypoint", "HangedPlayer", "Home",
          "DuckLimiter", "BlackScreen", "ToolsPoint", "MainCamera"}) {
        a.Need(a.HasTag(tag), std::string("tag ") + tag);
    }
    for (const char* name : {"FPSController", "Controls", "Controls/ActionButton", "Controls/Put", "HintE",
                             "TimerSlider", "HangHolder", "ShaftDefeater", "KeySpawner", "PlayerMiss"}) {
        a.Need(a.Named(name) != nullptr, std::string("object ") + name);
    }
    // A tool on each tool layer: taking it records its checkpoint.
    for (const char* layer : {"Spoon", "WoodFile", "ScrewDriver", "Shovel", "Key", "Key1", "PickAxe"}) {
        a.Need(a.ToolOnLayer(layer), std::string("tool on layer ") + layer);
    }
    // Each kind of usable object, and each identificator that records a checkpoint.
    for (const char* kind :
         {"DigObject", "DigByShovel", "Cell", "DeadBody", "Hook", "SackFloor", "HangedDeadBody",
          "HideDirtObj", "Bolt", "ScrewedObject", "Box", "LockedDoor", "HomeDoor", "Cutscene", "AxeWall",
          "ProgressTiming", "Animated", "HideObjectInDig"}) {
        a.Need(a.AnyFlag("ActionObject", kind), std::string("action object kind ") + kind);
    }
    for (const char* id : {"WallHoleBtwRooms", "CageDoorBtwRooms", "ScrewedCage", "digFloor", "DigSafe"}) {
        a.Need(a.AnyFlag("ObjectIdentificator", id), std::string("identificator ") + id);
    }
    a.References();
    a.ActionObjectsByKind();
}

TEST(LevelAudit, TheLevelCarriesAndWiresEverythingTheGameExpects) {
    // A reference counts as wired when it is set in either start: on the hook,
    // or with the player already free.
    Audit hanging(false), freed(true);
    Check(hanging);
    Check(freed);
    std::set<std::string> missing;
    for (const std::string& m : hanging.missing_) {
        if (freed.missing_.count(m) && !hanging.present_.count(m) && !freed.present_.count(m)) {
            missing.insert(m);
        }
    }
    Audit& a = hanging;
    a.missing_ = missing;

    std::vector<std::string> unexpected, nowPresent;
    for (const std::string& m : a.missing_) {
        if (!kNotYetInTheLevel.count(m)) {
            unexpected.push_back(m);
        }
    }
    for (const std::string& k : kNotYetInTheLevel) {
        if (!a.missing_.count(k)) {
            nowPresent.push_back(k);
        }
    }
    std::string list;
    for (const std::string& m : unexpected) {
        list += "\n  missing: " + m;
    }
    for (const std::string& p : nowPresent) {
        list += "\n  now in the level, take it off kNotYetInTheLevel: " + p;
    }
    EXPECT_TRUE(unexpected.empty() && nowPresent.empty()) << list;
}

} // namespace

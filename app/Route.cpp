/*
 * Turns a JSON route file into a Route and throws a ContentError at the first thing that does not
 * fit, naming the file and the place in it. The top fields are read first, then the steps, and the
 * failure runs last, because these refer to steps by number or name. In a step or a failure run an
 * unknown field is an error; at the top level, in a passage and in a door it is passed over.
 * Fields left out keep the defaults of their structs unless the reader sets its own.
 */
#include "app/Route.h"

#include "platform/reflect/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>

namespace app {

namespace {

using nlohmann::json;

// Compared letter for letter with the names in the route file, so the odd spellings are part of
// the format. The count must match the list: with one name fewer the last entry would be a null
// pointer, which must not be compared with a std::string.
constexpr std::array<const char*, 15> kCheckpoints = {
    "hookFree", "coverBody", "diggedWall", "getWoodFile", "screwDriver", "sawedDoor", "getShovel", "screwCage",
    "digedFloor", "getKey1", "doorOpened", "pickAxe", "digedSafe", "getKey2", "boltDroped"};

struct KindName {
    const char* name;
    StepKind kind;
    int targets; // how many targets the kind needs at least
};
// A new kind needs a row here, a higher count and its name in the error text of Step, which lists
// the kinds by hand.
constexpr std::array<KindName, 11> kKinds = {{{"hang", StepKind::Hang, 2},
                                              {"take", StepKind::Take, 1},
                                              {"use", StepKind::Use, 1},
                                              {"gather", StepKind::Gather, 0},
                                              {"hideDirt", StepKind::HideDirt, 1},
                                              {"code", StepKind::Code, 2},
                                              {"throw", StepKind::Throw, 1},
                                              {"waitFor", StepKind::WaitFor, 1},
                                              {"walk", StepKind::Walk, 1},
                                              {"drop", StepKind::Drop, 0},
                                              {"wait", StepKind::Wait, 0}}};

// Holds only the file's path, for the error messages. Its helpers check a value's type before
// reading it, so a wrong type ends in Fail with the place and the field, not in an exception of
// the JSON library. `where` is the place as text, `key` the field.
class Reader {
public:
    explicit Reader(std::filesystem::path file) : file_(std::move(file)) {}

    // Does not return, so the code after a failed check may rely on that check. For step 4 named
    // "dig" the text reads: the file, then "step 4 (dig)", then what is wrong. An empty `where`
    // drops the middle part.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw platform::ContentError(file_.string() + ": " + where + (where.empty() ? "" : ": ") + what);
    }

    std::string String(const json& j, const std::string& where, const char* key) const {
        if (!j.is_string()) {
            Fail(where, std::string("\"") + key + "\" must be a text");
        }
        return j.get<std::string>();
    }

    // A single text counts as a list of one, so "targets" may be written either way. An empty list
    // passes here; Step checks how many targets its kind needs.
    std::vector<std::string> Strings(const json& j, const std::string& where, const char* key) const {
        if (j.is_string()) {
            return {j.get<std::string>()};
        }
        if (!j.is_array()) {
            Fail(where, std::string("\"") + key + "\" must be a text or a list of texts");
        }
        std::vector<std::string> out;
        for (const json& e : j) {
            out.push_back(String(e, where, key));
        }
        return out;
    }

    float Number(const json& j, const std::string& where, const char* key) const {
        if (!j.is_number()) {
            Fail(where, std::string("\"") + key + "\" must be a number");
        }
        return j.get<float>();
    }

    // The pair is x and z on the ground, so the second component of the Vec2 holds a world z, not
    // a height.
    platform::Vec2 Point(const json& j, const std::string& where, const char* key) const {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
            Fail(where, std::string("\"") + key + "\" must be a point [x, z]");
        }
        return {j[0].get<float>(), j[1].get<float>()};
    }

    /// `run`: the failure run the step belongs to ("lose 2"), empty for the route's own.
    RouteStep Step(const json& j, int index, const std::string& run = "") const {
        RouteStep s;
        s.index = index;
        // Step 3 of the second failure run gives "lose 2: step 3"; the route's own third step
        // gives "step 3".
        std::string where = (run.empty() ? "" : run + ": ") + "step " + std::to_string(index);
        if (!j.is_object()) {
            Fail(where, "a step must be an object");
        }
        // The name is read before the other fields so that the errors after it can show it.
        if (j.contains("name")) {
            s.name = String(j["name"], where, "name");
            where += " (" + s.name + ")";
        }
        if (!j.contains("do")) {
            Fail(where, "no \"do\": what the step does");
        }
        std::string kind = String(j["do"], where, "do");
        const KindName* found = nullptr;
        for (const KindName& k : kKinds) {
            if (kind == k.name) {
                found = &k;
            }
        }
        if (!found) {
            Fail(where, "unknown kind \"" + kind +
                            "\" (hang, take, use, gather, hideDirt, code, throw, waitFor, walk, drop, wait)");
        }
        s.kind = found->kind;
        // Goes through the fields the file has instead of asking for known ones, so a misspelt
        // field reaches the last branch and is refused. The library hands them over sorted by key,
        // not in the file's order, which is why rules that join several fields wait until after
        // the loop.
        for (const auto& [key, value] : j.items()) {
            if (key == "name" || key == "do") {
                continue;
            } else if (key == "targets") {
                s.targets = Strings(value, where, "targets");
            } else if (key == "checkpoint") {
                s.checkpoint = String(value, where, "checkpoint");
                bool known = false;
                for (const char* c : kCheckpoints) {
                    known = known || s.checkpoint == c;
                }
                if (!known) {
                    Fail(where, "unknown checkpoint \"" + s.checkpoint + "\"");
                }
            } else if (key == "stand") {
                s.stand = Point(value, where, "stand");
            } else if (key == "aim") {
                if (!value.is_array() || value.size() != 3) {
                    Fail(where, "\"aim\" must be an offset [x, y, z]");
                }
                s.aimOffset = {Number(value[0], where, "aim"), Number(value[1], where, "aim"),
                               Number(value[2], where, "aim")};
            } else if (key == "again") {
                s.again = String(value, where, "again");
                // "always" is accepted beside the checkpoint names, and the text is kept as
                // written.
                bool known = s.again == "always";
                for (const char* c : kCheckpoints) {
                    known = known || s.again == c;
                }
                if (!known) {
                    Fail(where, "\"again\" must be a checkpoint or \"always\", not \"" + s.again + "\"");
                }
            } else if (key == "pieces") {
                s.pieces = Strings(value, where, "pieces");
            } else if (key == "hide" && !run.empty()) {
                // Only the steps of a failure run may have "hide". In the route's own steps the
                // condition above is false, and the field ends as an unknown one.
                if (!value.is_boolean()) {
                    Fail(where, "\"hide\" must be true or false");
                }
                s.hide = value.get<bool>();
            } else if (key == "open") {
                if (!value.is_boolean()) {
                    Fail(where, "\"open\" must be true or false");
                }
                s.open = value.get<bool>();
            } else if (key == "timeout") {
                s.timeout = Number(value, where, "timeout");
                // 0 is refused here, while "time" may be 0.
                if (s.timeout <= 0.0f) {
                    Fail(where, "\"timeout\" must be above 0");
                }
            } else if (key == "time") {
                s.time = Number(value, where, "time");
                if (s.time < 0.0f) {
                    Fail(where, "\"time\" must be 0 or more");
                }
            } else if (key == "until") {
                if (!value.is_object()) {
                    Fail(where, "\"until\" must be an object");
                }
                // The conditions are independent fields, so one step may set several of them.
                for (const auto& [ukey, uvalue] : value.items()) {
                    if (ukey == "active") {
                        s.until.active = String(uvalue, where, "until.active");
                    } else if (ukey == "gone") {
                        s.until.gone = String(uvalue, where, "until.gone");
                    } else if (ukey == "usable") {
                        s.until.usable = String(uvalue, where, "until.usable");
                    } else if (ukey == "blows") {
                        // The cast cuts the fraction: 2.9 becomes 2.
                        s.until.blows = static_cast<int>(Number(uvalue, where, "until.blows"));
                    } else if (ukey == "patrolling") {
                        if (!uvalue.is_boolean()) {
                            Fail(where, "\"until.patrolling\" must be true or false");
                        }
                        s.until.patrolling = uvalue.get<bool>();
                    } else if (ukey == "enemyPassed") {
                        s.until.enemyPassed = Point(uvalue, where, "until.enemyPassed");
                    } else if (ukey == "pieces") {
                        s.until.pieces = static_cast<int>(Number(uvalue, where, "until.pieces"));
                        // Tests the number after the cut, so 0.5 has become 0 and is refused.
                        if (s.until.pieces < 1) {
                            Fail(where, "\"until.pieces\" must be 1 or more");
                        }
                    } else {
                        Fail(where, "unknown condition \"until." + ukey + "\"");
                    }
                }
            } else {
                Fail(where, "unknown field \"" + key + "\"");
            }
        }
        // Of all the conditions only these two count for a wait; one with just "until.gone", say,
        // is refused.
        if (s.kind == StepKind::Wait && !s.until.enemyPassed && !s.until.patrolling) {
            Fail(where, "\"wait\" needs \"until.enemyPassed\" or \"until.patrolling\": what it waits for");
        }
        // A minimum only: "hang" with one target fails with "needs 2 targets", while a third
        // target passes. The cast keeps the comparison between signed numbers.
        if (static_cast<int>(s.targets.size()) < found->targets) {
            Fail(where, "\"" + kind + "\" needs " + std::to_string(found->targets) + " target" +
                            (found->targets > 1 ? "s" : ""));
        }
        // Pieces are known by their names, so a step of any kind that counts them in
        // "until.pieces" needs the list too, not just the two kinds that handle them.
        if ((s.kind == StepKind::Gather || s.kind == StepKind::HideDirt || s.until.pieces > 0) &&
            s.pieces.empty()) {
            Fail(where, "\"" + kind + "\" needs \"pieces\": the names of the pieces");
        }
        return s;
    }

    /// A step of the route named by its number or its name.
    int StepOf(const json& j, const std::string& where, const char* key, const std::vector<RouteStep>& steps) const {
        if (j.is_string()) {
            // With two steps of the same name the first one is meant. The result is 1 or more, as
            // the steps are numbered from 1.
            for (const RouteStep& s : steps) {
                if (s.name == j.get<std::string>()) {
                    return s.index;
                }
            }
            Fail(where, std::string("\"") + key + "\" names no step of the route: \"" + j.get<std::string>() + "\"");
        }
        // In a route of 12 steps 0 to 12 pass and 13 fails. 0 is no step, yet it is let through
        // for "after"; "skip" refuses it itself. A fraction is cut, so 3.7 means step 3.
        int k = static_cast<int>(Number(j, where, key));
        if (k < 0 || k > static_cast<int>(steps.size())) {
            Fail(where, std::string("\"") + key + "\" must be a step of the route (0 to " +
                            std::to_string(steps.size()) + ")");
        }
        return k;
    }

    // Needs the finished list of the route's steps, since "after" and "skip" are looked up in it.
    // `i` counts from 0 and the messages from 1. Only "hint" is required in every run; "stand" and
    // "targets" depend on "then".
    LosePlan Lose(const json& j, std::size_t i, const std::vector<RouteStep>& route) const {
        std::string where = "lose " + std::to_string(i + 1);
        if (!j.is_object() || !j.contains("hint")) {
            Fail(where, "a failure run needs \"hint\"");
        }
        LosePlan p;
        for (const auto& [key, value] : j.items()) {
            if (key == "hint") {
                // Cut to a whole number before the range is tested, so 6.9 passes as 6 and 7
                // fails. LoseFor finds the run by this number.
                p.hint = static_cast<int>(Number(value, where, "hint"));
                if (p.hint < 0 || p.hint > 6) {
                    Fail(where, "\"hint\" must be 0 to 6");
                }
            } else if (key == "after") {
                p.after = StepOf(value, where, "after", route);
            } else if (key == "then") {
                p.then = String(value, where, "then");
                if (p.then != "wait" && p.then != "show" && p.then != "swing" && p.then != "use") {
                    Fail(where, "unknown \"then\" \"" + p.then + "\" (wait, show, swing, use)");
                }
            } else if (key == "targets") {
                p.targets = Strings(value, where, "targets");
            } else if (key == "stand") {
                p.stand = Point(value, where, "stand");
            } else if (key == "skip") {
                if (!value.is_array()) {
                    Fail(where, "\"skip\" must be a list of steps");
                }
                for (const json& e : value) {
                    int k = StepOf(e, where, "skip", route);
                    if (k < 1) {
                        Fail(where, "\"skip\" names no step of the route: 0");
                    }
                    p.skip.push_back(k);
                }
            } else if (key == "steps") {
                if (!value.is_array()) {
                    Fail(where, "\"steps\" must be a list of steps");
                }
                int index = 0;
                // The run's own steps are numbered from 1 again. Passing `where` as the run puts
                // "lose 2" before their errors and allows "hide". Their names cannot be used in
                // "after" or "skip", which search the route's steps only.
                for (const json& e : value) {
                    p.steps.push_back(Step(e, ++index, where));
                }
            } else {
                Fail(where, "unknown field \"" + key + "\"");
            }
        }
        // These two rules join fields, so they are tested when the loop has read them all. A plan
        // that is to "show" the player needs a place, and "use" needs something to use.
        if (p.then == "show" && !p.stand) {
            Fail(where, "\"show\" needs \"stand\": where to be seen");
        }
        if (p.then == "use" && p.targets.empty()) {
            Fail(where, "\"use\" needs a target");
        }
        return p;
    }

    // Fills a local Route and returns it only at the end. An error on the way throws, so a caller
    // gets a whole route or none.
    Route Read() const {
        std::ifstream in(file_);
        if (!in) {
            Fail("", "cannot read the route file");
        }
        json doc;
        // A syntax error is passed on as a ContentError, the one type RunHeadless catches, with
        // the parser's own message kept in the text.
        try {
            doc = json::parse(in);
        } catch (const json::parse_error& e) {
            Fail("", std::string("not JSON: ") + e.what());
        }
        if (!doc.is_object()) {
            Fail("", "a route file is a JSON object");
        }
        Route r;
        r.file = file_;
        // The player's object has a fallback name; the two screens stay empty when the file does
        // not name them.
        r.player = doc.contains("player") ? String(doc["player"], "", "player") : "FPSController";
        r.winScreen = doc.contains("winScreen") ? String(doc["winScreen"], "", "winScreen") : "";
        r.loseScreen = doc.contains("loseScreen") ? String(doc["loseScreen"], "", "loseScreen") : "";
        if (doc.contains("dismiss")) {
            r.dismiss = Strings(doc["dismiss"], "", "dismiss");
        }
        if (doc.contains("seeThrough")) {
            r.seeThrough = Strings(doc["seeThrough"], "", "seeThrough");
        }
        if (doc.contains("hideouts")) {
            if (!doc["hideouts"].is_array()) {
                Fail("", "\"hideouts\" must be a list of points [x, z]");
            }
            for (const json& h : doc["hideouts"]) {
                r.hideouts.push_back(Point(h, "", "hideouts"));
            }
        }
        if (doc.contains("hideoutsAfter")) {
            if (!doc["hideoutsAfter"].is_object()) {
                Fail("", "\"hideoutsAfter\" must map checkpoints to lists of points [x, z]");
            }
            // The entries come sorted by checkpoint name, not in the order of the file or of
            // kCheckpoints: "coverBody" comes before "hookFree", though the table has them the
            // other way round. Code that uses hideoutsAfter must not take its order for the order
            // of play.
            for (const auto& [checkpoint, places] : doc["hideoutsAfter"].items()) {
                bool known = false;
                for (const char* c : kCheckpoints) {
                    known = known || checkpoint == c;
                }
                if (!known || !places.is_array()) {
                    Fail("", "\"hideoutsAfter\": \"" + checkpoint + "\" must be a checkpoint with a list of points [x, z]");
                }
                LaterHideouts later{checkpoint, {}};
                for (const json& h : places) {
                    later.at.push_back(Point(h, "", "hideoutsAfter"));
                }
                r.hideoutsAfter.push_back(std::move(later));
            }
        }
        if (doc.contains("passages")) {
            if (!doc["passages"].is_array()) {
                Fail("", "\"passages\" must be a list");
            }
            for (std::size_t i = 0; i < doc["passages"].size(); ++i) {
                const json& j = doc["passages"][i];
                std::string where = "passage " + std::to_string(i + 1);
                // `j` is const, and the library's [] on a const object needs the key to exist, so
                // contains() has to come before each lookup here and in the doors below.
                if (!j.is_object() || !j.contains("from") || !j.contains("to")) {
                    Fail(where, "a passage needs \"from\" and \"to\" points [x, z]");
                }
                Passage p;
                // A passage without a name is called by its place, such as "passage 3", so the
                // check of its door further down still has something to show.
                p.name = j.contains("name") ? String(j["name"], where, "name") : where;
                p.from = Point(j["from"], where, "from");
                p.to = Point(j["to"], where, "to");
                if (j.contains("door")) {
                    p.door = String(j["door"], where, "door");
                }
                r.passages.push_back(p);
            }
        }
        if (doc.contains("doors")) {
            if (!doc["doors"].is_array()) {
                Fail("", "\"doors\" must be a list");
            }
            for (std::size_t i = 0; i < doc["doors"].size(); ++i) {
                const json& j = doc["doors"][i];
                std::string where = "door " + std::to_string(i + 1);
                if (!j.is_object() || !j.contains("name") || !j.contains("object") || !j.contains("at")) {
                    Fail(where, "a door needs \"name\", \"object\" and \"at\" [x, z]");
                }
                Door d;
                d.name = String(j["name"], where, "name");
                d.object = String(j["object"], where, "object");
                d.at = Point(j["at"], where, "at");
                // Without "radius" the door keeps the default of its struct.
                if (j.contains("radius")) {
                    d.radius = Number(j["radius"], where, "radius");
                }
                r.doors.push_back(d);
            }
        }
        // Passages are read before doors, so their links can be checked only now that both lists
        // are complete. A passage without a door passes; one that names a door fails if the file
        // has no "doors" at all.
        for (const Passage& p : r.passages) {
            if (!p.door.empty() && std::none_of(r.doors.begin(), r.doors.end(),
                                                [&](const Door& d) { return d.name == p.door; })) {
                Fail(p.name, "no door \"" + p.door + "\" in \"doors\"");
            }
        }
        if (doc.contains("enemyNear")) {
            r.enemyNear = Number(doc["enemyNear"], "", "enemyNear");
        }
        if (doc.contains("patrol")) {
            r.patrol = Strings(doc["patrol"], "", "patrol");
        }
        if (doc.contains("enemySight")) {
            r.enemySight = Number(doc["enemySight"], "", "enemySight");
        }
        if (doc.contains("enemyWalk")) {
            r.enemyWalk = Number(doc["enemyWalk"], "", "enemyWalk");
            // At speed 0 a walk from one place to another would never end, so the value must be
            // above 0.
            if (r.enemyWalk <= 0.0f) {
                Fail("", "\"enemyWalk\" must be above 0");
            }
        }
        // contains() comes first because [] on this non-const document would add a missing key as
        // null. An empty list is refused like a missing one.
        if (!doc.contains("steps") || !doc["steps"].is_array() || doc["steps"].empty()) {
            Fail("", "no \"steps\": the route needs at least one step");
        }
        // Raised before each call, so the first step is 1 and 0 stays free to mean no step.
        int index = 0;
        for (const json& j : doc["steps"]) {
            r.steps.push_back(Step(j, ++index));
        }
        if (doc.contains("lose")) {
            if (!doc["lose"].is_array()) {
                Fail("", "\"lose\" must be a list of failure runs");
            }
            for (std::size_t i = 0; i < doc["lose"].size(); ++i) {
                // Comes after the steps, as Lose checks its step numbers and names against
                // r.steps.
                r.lose.push_back(Lose(doc["lose"][i], i, r.steps));
            }
        }
        return r;
    }

private:
    std::filesystem::path file_;
};

} // namespace

// Gives the first run with this hint, so a later one with the same hint is not reached, or null if
// there is none. The pointer leads into `lose`: it holds only while this Route lives and the list
// is not changed.
const LosePlan* Route::LoseFor(int hint) const {
    for (const LosePlan& p : lose) {
        if (p.hint == hint) {
            return &p;
        }
    }
    return nullptr;
}

// The Reader lives only for this call; the Route has its own copies of the texts and points and
// does not depend on it.
Route LoadRoute(const std::filesystem::path& file) { return Reader(file).Read(); }

// Only puts the path together and does not look whether the file is there; a missing file shows up
// as an error when Read opens it.
std::filesystem::path DefaultRouteFile(const std::filesystem::path& contentDir) {
    return contentDir / "routes" / "escape.json";
}

} // namespace app

// Keyframed curves: evaluation between and beyond keys, and how scene data
// writes them.

#include "tests/support/EngineFixture.h"

#include "platform/graphics/AnimationCurve.h"
#include "platform/reflect/Reflect.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

// Checks keyframed curves first as plain objects and then as scene data. The first two tests build
// curves in code and compare Evaluate with values worked out by hand, inside the keys and beyond
// them. The CurveData tests put JSON text into a small scene, load it through a real engine and
// read the curve back from a CurveHolder, so parsing, tangent defaults and error messages run
// along the path that scene files take.
TEST(AnimationCurve, PassesThroughItsKeysAndFollowsTheirTangents) {
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 3.0f);

    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_NEAR(ease.Evaluate(0.1f), 0.028f, 1e-6f); // flat start: 3t^2 - 2t^3
    EXPECT_LT(ease.Evaluate(0.25f), 0.25f);
    EXPECT_GT(ease.Evaluate(0.75f), 0.75f);

    // A steep out-tangent overshoots the end value on the way.
    AnimationCurve kick({{0, 0, 0, 4}, {1, 1, 0, 0}});
    // With an out-tangent of 4 and a flat arrival, the cubic gives 0.5 + 4 / 8 = 1 at half-way
    // already, and peaks at about 1.04 near t = 0.67.
    EXPECT_GT(kick.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(kick.Evaluate(1.0f), 1.0f);

    // A curve without keys evaluates to 0 instead of failing.
    EXPECT_EQ(AnimationCurve().Evaluate(3.0f), 0.0f);
    EXPECT_EQ(AnimationCurve::Constant(2.5f).Evaluate(-7.0f), 2.5f);
}

TEST(AnimationCurve, WrapModesBeyondTheKeys) {
    // 1 at t = 1, 3 at t = 3, linear between.
    AnimationCurve c = AnimationCurve::Linear(1, 1, 3, 3);
    // Value equals time on this line, so the expected number is the time it wraps to. The span is
    // 2 long: looping 6.5 gives 1 + (5.5 mod 2) = 2.5. Ping-pong repeats every 4, so 5.5 gives 1 +
    // (4.5 mod 4) = 1.5, and -1.5 gives 1 + (-2.5 mod 4) = 2.5.
    struct Case {
        CurveWrap pre, post;
        float t, expected;
    } cases[] = {
        {CurveWrap::Clamp, CurveWrap::Clamp, -5.0f, 1.0f},
        {CurveWrap::Clamp, CurveWrap::Clamp, 9.0f, 3.0f},
        {CurveWrap::Clamp, CurveWrap::Loop, 3.5f, 1.5f},
        {CurveWrap::Clamp, CurveWrap::Loop, 6.5f, 2.5f},
        {CurveWrap::Loop, CurveWrap::Clamp, 0.5f, 2.5f},
        {CurveWrap::Loop, CurveWrap::Clamp, -2.0f, 2.0f},
        {CurveWrap::Clamp, CurveWrap::PingPong, 3.5f, 2.5f},
        {CurveWrap::Clamp, CurveWrap::PingPong, 5.5f, 1.5f},
        {CurveWrap::PingPong, CurveWrap::Clamp, 0.5f, 1.5f},
        {CurveWrap::PingPong, CurveWrap::Clamp, -1.5f, 2.5f},
    };
    for (const Case& k : cases) {
        c.preWrap = k.pre;
        c.postWrap = k.post;
        EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << "t=" << k.t;
    }
}

/// Holds a curve set from scene data.
class CurveHolder : public Component {
public:
    AnimationCurve curve;
    static void Reflect(TypeBuilder<CurveHolder>& t) { t.Field("curve", &CurveHolder::curve); }
};
UNHOOKED_REGISTER(CurveHolder);

class CurveData : public ::testing::Test {
protected:
    // Wraps the text in a scene with one object, loads it and returns a copy of the curve, so an
    // earlier result stays usable after the next call overwrites the file and loads again. A
    // ContentError passes through to the caller.
    AnimationCurve Load(const std::string& curveJson) {
        std::filesystem::path p = dir.path() / "curve.json";
        std::ofstream(p)
            << R"({"objects": [{"name": "Holder", "components": [{"type": "CurveHolder", "curve": )"
            << curveJson << "}]}]}";
        engine->LoadSceneNow(p.string());
        return engine->FindComponent<CurveHolder>()->curve;
    }
    // Declared before the engine, so the directory is destroyed after it.
    testing_support::TempDir dir;
    std::unique_ptr<Engine> engine = testing_support::MakeEngine(testing_support::CoreFixtures());
};

TEST_F(CurveData, ShortKeysGetSmoothTangentsAndObjectsKeepTheirOwn) {
    AnimationCurve c = Load("[[0, 0], [1, 2], [2, 0]]");
    ASSERT_EQ(c.keys().size(), 3u);
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 2.0f);
    // The middle key's slope is that between its neighbours (0); the ends are flat.
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 0.0f);
    EXPECT_FLOAT_EQ(c.keys()[0].outTangent, 0.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1.0f);

    c = Load(R"({"keys": [[0, 0, 1], {"time": 1, "value": 1, "inTangent": 1}], "postWrap": "Loop"})");
    EXPECT_EQ(c.postWrap, CurveWrap::Loop);
    EXPECT_EQ(c.preWrap, CurveWrap::Clamp);
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 1.0f); // one tangent given: both sides
    EXPECT_NEAR(c.Evaluate(0.25f), 0.25f, 1e-6f);  // tangents of 1 make it a straight line
    EXPECT_NEAR(c.Evaluate(1.25f), 0.25f, 1e-6f);  // looped

    // Written back, it reads the same.
    nlohmann::json written = FieldCodec<AnimationCurve>::Write(c);
    AnimationCurve again = Load(written.dump());
    // 1.6 lies past the last key, so this holds only if the wrap mode survives the round trip
    // along with the keys and tangents.
    EXPECT_NEAR(again.Evaluate(1.6f), c.Evaluate(1.6f), 1e-6f);
}

TEST_F(CurveData, BadCurvesNameTheField) {
    // In order: a key without a value, times that run backwards, an unknown wrap mode, a key
    // object without a value, an object without keys, and a bare number.
    const char* bad[] = {"[[0]]",
                         "[[1, 0], [0, 1]]",
                         R"({"keys": [[0, 0]], "postWrap": "Bounce"})",
                         R"([{"time": 0}])",
                         R"({"points": []})",
                         "3"};
    for (const char* b : bad) {
        try {
            Load(b);
            // Reached only if loading succeeded. The loop then goes on, so one run reports all
            // accepted texts.
            ADD_FAILURE() << "no error for " << b;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("curve"), std::string::npos) << e.what();
        }
    }
}

} // namespace

// The Debug, Time and Random internal calls, driven through the managed classes of
// TovakEngine.dll where the process binds the engine's bodies.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/ExportGenerated/TimeBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/RandomGenerator.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
using namespace ManagedMath;

// Looks a body up by its exact table name and gives null when there is none, so callers assert the
// result before calling it. Table names put "::" between class and method, while the descriptions
// given to Call use a single colon.
const void* FindCall(std::span<const ScriptingInternalCall> calls, const char* name)
{
    for (const ScriptingInternalCall& call : calls)
        if (std::strcmp(call.name, name) == 0)
            return call.function;
    return nullptr;
}

// Gives each test its own TimeManager, registered in the manager context where the Time internal
// calls look for it.
class TimeBindings : public ManagedMathTest
{
protected:
    void SetUp() override
    {
        ManagedMathTest::SetUp();
        // The object model has to be up before a TimeManager can be created as an engine object.
        EnsureObjectModelInitialized();
        m_Time = NewTestObject<TimeManager>();
        ASSERT_NE(m_Time, nullptr);
        m_Time->ResetTime();
        SetManagerInContext(kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // The context is cleared first, so it does not keep a pointer to the manager destroyed on
        // the next line.
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }
    TimeManager* m_Time = nullptr;
};

TEST_F(TimeBindings, SettersGoThroughTheTimeManager)
{
    // One setter call with its argument, the three values read back afterwards, and the number of
    // log entries it causes.
    struct Case
    {
        const char* setter;
        float value;
        float scale, fixedStep, maximum;
        int errors;
    };
    // Each row starts from scale 1, fixed step 0.02 and maximum 0.02 (the maximum is lowered
    // first so that a raised one shows).
    const Case cases[] = {
        {"set_timeScale", 0.0f, 0.0f, 0.02f, 0.02f, 0},
        {"set_timeScale", -1.0f, 1.0f, 0.02f, 0.02f, 1},
        {"set_timeScale", 100.0f, 1.0f, 0.02f, 0.02f, 1},
        {"set_fixedDeltaTime", 0.0f, 1.0f, 0.0001f, 0.02f, 0},
        {"set_fixedDeltaTime", 20.0f, 1.0f, 10.0f, 10.0f, 0},
        {"set_maximumDeltaTime", 0.001f, 1.0f, 0.02f, 0.02f, 0},
        {"set_maximumDeltaTime", 0.5f, 1.0f, 0.02f, 0.5f, 0},
    };
    // A time scale of 0 is accepted, while -1 and 100 are refused: the old scale stays and one
    // error is logged. The steps are clamped silently instead. A fixed step of 0 becomes 0.0001
    // and 20 becomes 10, which also pulls the maximum up to 10. A maximum of 0.001 is raised to
    // the fixed step of 0.02.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.value));
        m_Time->SetTimeScale(1.0f);
        // The fixed step must be reset before the maximum. After the row that leaves both at 10,
        // lowering the maximum first would stop at 10, and it would stay there because a smaller
        // fixed step does not pull it down.
        m_Time->SetFixedDeltaTime(0.02f);
        // Asking for 0 lands on the fixed step, which gives the starting maximum of 0.02.
        m_Time->SetMaximumDeltaTime(0.0f);
        // Capturing starts after the resets, so only messages from the setter under test and the
        // reads after it are counted.
        LogCapture log;
        Call<void>(std::string("TovakEngine.Time:") + c.setter + "(single)", c.value);
        EXPECT_EQ(Call<float>("TovakEngine.Time:get_timeScale()"), c.scale);
        EXPECT_FLOAT_EQ(Call<float>("TovakEngine.Time:get_fixedDeltaTime()"), c.fixedStep);
        EXPECT_FLOAT_EQ(Call<float>("TovakEngine.Time:get_maximumDeltaTime()"), c.maximum);
        // Read natively as well, to show that the managed call changed this manager and not some
        // value of its own.
        EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), c.fixedStep);
        EXPECT_EQ(log.Entries().size(), static_cast<size_t>(c.errors));
        if (c.errors)
        {
            EXPECT_EQ(log.Entries()[0].message, "Time.timeScale is out of range. Needs to be between 0.01 and 100.");
            EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        }
    }

    // The capture frame rate has no range check: a negative number is stored and returned as it
    // is.
    Call<void>("TovakEngine.Time:set_captureFramerate(int)", -7);
    EXPECT_EQ(m_Time->GetCaptureFramerate(), -7);
    EXPECT_EQ(Call<int>("TovakEngine.Time:get_captureFramerate()"), -7);
}

TEST_F(TimeBindings, GettersReadTheActiveClock)
{
    // Moves the clock away from its reset state, so a getter that merely returned zero would not
    // match the time.
    m_Time->SetTime(1234.5);
    // The expected value is cast to float because the managed property returns single precision.
    EXPECT_FLOAT_EQ(Call<float>("TovakEngine.Time:get_time()"), static_cast<float>(m_Time->GetCurTime()));
    EXPECT_FLOAT_EQ(Call<float>("TovakEngine.Time:get_timeSinceLevelLoad()"),
                    static_cast<float>(m_Time->GetTimeSinceLevelLoad()));
    EXPECT_EQ(Call<float>("TovakEngine.Time:get_deltaTime()"), m_Time->GetDeltaTime());
    EXPECT_EQ(Call<float>("TovakEngine.Time:get_smoothDeltaTime()"), m_Time->GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(Call<float>("TovakEngine.Time:get_fixedTime()"), static_cast<float>(m_Time->GetFixedTime()));
    EXPECT_EQ(Call<int>("TovakEngine.Time:get_frameCount()"), m_Time->GetFrameCount());
    EXPECT_EQ(Call<int>("TovakEngine.Time:get_renderedFrameCount()"), m_Time->GetRenderFrameCount());
    // Real time keeps running between two reads, so there is no stable value to compare with and
    // only the sign is checked.
    EXPECT_GE(Call<float>("TovakEngine.Time:get_realtimeSinceStartup()"), 0.0f);
}

TEST_F(TimeBindings, WithoutATimeManagerGettersReadZeroAndSettersDoNothing)
{
    // Only the registration is removed; m_Time stays alive and is registered again below, before
    // its state is read.
    SetManagerInContext(kTimeManager, nullptr);
    Call<void>("TovakEngine.Time:set_timeScale(single)", 5.0f);
    EXPECT_EQ(Call<float>("TovakEngine.Time:get_timeScale()"), 0.0f);
    EXPECT_EQ(Call<float>("TovakEngine.Time:get_deltaTime()"), 0.0f);
    SetManagerInContext(kTimeManager, m_Time);
    // 5 lies within the accepted range, so a setter that still reached the manager would have
    // changed the scale from 1.
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
}

// The clock is installed as a plain function pointer, which cannot carry state, so the current
// time sits in a variable at namespace level.
double s_FakeNow = 0.0;
double FakeClock()
{
    return s_FakeNow;
}

TEST_F(TimeBindings, SmoothDampShortFormsUseInfiniteSpeedAndTheFrameDelta)
{
    // With the clock under the test's control, the frame delta does not depend on how fast the
    // machine runs.
    m_Time->SetClockFunction(&FakeClock);
    s_FakeNow = 0.0;
    m_Time->ResetTime();
    // Three frames with uneven steps of about 0.05, 0.05 and 0.03 seconds.
    for (double now : {0.05, 0.1, 0.13})
    {
        s_FakeNow = now;
        m_Time->Update();
    }
    const float dt = Call<float>("TovakEngine.Time:get_deltaTime()");
    // With a delta of zero the smoothing would not move, and the short and full forms would agree
    // without proving anything about the delta.
    ASSERT_GT(dt, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();

    // Pairs an overload that leaves out trailing arguments with the one that takes all of them;
    // withSpeed tells whether the short one still takes the maximum speed.
    struct Case
    {
        const char* shortForm;
        const char* fullForm;
        bool withSpeed;
    };
    const Case floats[] = {
        {"Mathf:SmoothDamp(single,single,single&,single)", "Mathf:SmoothDamp(single,single,single&,single,single,single)", false},
        {"Mathf:SmoothDamp(single,single,single&,single,single)", "Mathf:SmoothDamp(single,single,single&,single,single,single)", true},
        {"Mathf:SmoothDampAngle(single,single,single&,single)", "Mathf:SmoothDampAngle(single,single,single&,single,single,single)", false},
        {"Mathf:SmoothDampAngle(single,single,single&,single,single)", "Mathf:SmoothDampAngle(single,single,single&,single,single,single)", true},
    };
    for (const Case& c : floats)
    {
        SCOPED_TRACE(c.shortForm);
        // The velocity is read and written through the reference, so the two calls need separate
        // variables that start out equal.
        float v1 = 3.0f, v2 = 3.0f;
        float* p1 = &v1;
        float* p2 = &v2;
        const float speed = 4.0f;
        float shortResult = c.withSpeed ? Call<float>(c.shortForm, 10.0f, 350.0f, p1, 0.3f, speed)
                                        : Call<float>(c.shortForm, 10.0f, 350.0f, p1, 0.3f);
        // The full form is handed what the short one should fill in: the frame delta, and infinity
        // where no speed was given.
        float fullResult = Call<float>(c.fullForm, 10.0f, 350.0f, p2, 0.3f, c.withSpeed ? speed : inf, dt);
        // Compared bit by bit, since equal inputs to the same calculation leave no room for
        // rounding differences.
        EXPECT_BITS_EQ(fullResult, shortResult);
        EXPECT_BITS_EQ(v2, v1);
        // Makes sure the value moved from its start of 10, so the agreement above is not between
        // two calls that did nothing.
        EXPECT_NE(shortResult, 10.0f);
    }

    const char* const kFull = "Vector3:SmoothDamp(Vector3,Vector3,Vector3&,single,single,single)";
    // The same comparison for vectors: the overload without a speed against infinity, then the one
    // with a speed of 2.
    for (bool withSpeed : {false, true})
    {
        SCOPED_TRACE(withSpeed);
        V3 from{0, 1, 2}, to{10, -5, 7};
        V3 v1{1, 0, 0}, v2{1, 0, 0};
        V3* p1 = &v1;
        V3* p2 = &v2;
        V3 shortResult = withSpeed ? Call<V3>("Vector3:SmoothDamp(Vector3,Vector3,Vector3&,single,single)", from, to, p1,
                                              0.5f, 2.0f)
                                   : Call<V3>("Vector3:SmoothDamp(Vector3,Vector3,Vector3&,single)", from, to, p1, 0.5f);
        V3 fullResult = Call<V3>(kFull, from, to, p2, 0.5f, withSpeed ? 2.0f : inf, dt);
        EXPECT_V3_BITS(fullResult.x, fullResult.y, fullResult.z, shortResult);
        EXPECT_V3_BITS(v2.x, v2.y, v2.z, v1);
    }
}

using RandomBindings = ManagedMathTest;

TEST_F(RandomBindings, SeedFiveValues)
{
    struct Case
    {
        const char* desc;
        int expected;
    };
    Call<void>("TovakEngine.Random:set_seed(int)", 5);
    // get_seed returns the current state of the generator, not the last seed set: 5 before the
    // draw, 472231674 after one draw.
    EXPECT_EQ(Call<int>("TovakEngine.Random:get_seed()"), 5);
    EXPECT_FLOAT_EQ(Call<float>("TovakEngine.Random:get_value()"), 0.659596384f);
    EXPECT_EQ(Call<int>("TovakEngine.Random:get_seed()"), 472231674);

    const char* const intForms[] = {"TovakEngine.Random:RandomRangeInt(int,int)",
                                    "TovakEngine.Random:RandomRangeIntFront(int,int)",
                                    "TovakEngine.Random:Range(int,int)"};
    // Three managed names for the integer range, which must give the same number from the same
    // state.
    for (const char* desc : intForms)
    {
        SCOPED_TRACE(desc);
        // Seeding again for each name is needed because the draw from the previous round has moved
        // the state.
        Call<void>("TovakEngine.Random:set_seed(int)", 5);
        EXPECT_EQ(Call<int>(desc, 0, 100), 47);
        // Equal bounds leave the state untouched.
        EXPECT_EQ(Call<int>(desc, 5, 5), 5);
        // This is the state that get_value reached from seed 5, so the range from 0 to 100 also
        // took one step and the empty range took none.
        EXPECT_EQ(Call<int>("TovakEngine.Random:get_seed()"), 472231674);
    }

    // A negative seed comes back with its sign, as the 32 bits are kept unchanged.
    Call<void>("TovakEngine.Random:set_seed(int)", -1);
    EXPECT_EQ(Call<int>("TovakEngine.Random:get_seed()"), -1);
}

TEST_F(RandomBindings, ManagedFormsDrawLikeTheNativeGenerator)
{
    const int seed = 20240611;
    // This generator runs in lockstep with the managed one. Each managed draw below is paired with
    // the same native draw in the same order; an extra, missing or swapped one shifts the
    // comparisons after it.
    RandomGenerator native(static_cast<uint32_t>(seed));
    Call<void>("TovakEngine.Random:set_seed(int)", seed);

    // The bounds are reversed here, and both sides must treat 1 to 0 alike without reordering
    // them.
    EXPECT_EQ(Call<float>("TovakEngine.Random:Range(single,single)", 1.0f, 0.0f), native.RangeFloat(1.0f, 0.0f));
    EXPECT_EQ(Call<float>("TovakEngine.Random:RandomRange(single,single)", -2.0f, 3.0f),
              native.RangeFloat(-2.0f, 3.0f));

    V2 circle = Call<V2>("TovakEngine.Random:get_insideUnitCircle()");
    Vector2f nativeCircle = native.PointInsideUnitCircle();
    EXPECT_BITS_EQ(nativeCircle.x, circle.x);
    EXPECT_BITS_EQ(nativeCircle.y, circle.y);

    V2 out{};
    V2* outPtr = &out;
    // The form with a reference parameter draws a new point, so the native side has to draw again
    // as well.
    Call<void>("TovakEngine.Random:GetRandomUnitCircle(Vector2&)", outPtr);
    nativeCircle = native.PointInsideUnitCircle();
    EXPECT_BITS_EQ(nativeCircle.x, out.x);
    EXPECT_BITS_EQ(nativeCircle.y, out.y);

    // The bodies straight from the table; they hand their value back through an out slot.
    std::span<const ScriptingInternalCall> calls = GetRandomInternalCalls();
    // The table stores untyped pointers, so the compiler cannot check this cast; the signature
    // written here must match the body exactly.
    auto onSphere = reinterpret_cast<void (*)(Vector3f*)>(FindCall(calls, "TovakEngine.Random::get_onUnitSphere"));
    auto inSphere =
        reinterpret_cast<void (*)(Vector3f*)>(FindCall(calls, "TovakEngine.Random::get_insideUnitSphere"));
    auto rotation = reinterpret_cast<void (*)(Quaternionf*)>(FindCall(calls, "TovakEngine.Random::get_rotation"));
    // FindCall gives null for a name that is not in the table, and calling through that would
    // crash the test process.
    ASSERT_TRUE(onSphere && inSphere && rotation);

    Vector3f on;
    onSphere(&on);
    Vector3f nativeOn = native.PointOnUnitSphere();
    EXPECT_V3_BITS(nativeOn.x, nativeOn.y, nativeOn.z, on);

    Vector3f inside;
    inSphere(&inside);
    Vector3f nativeInside = native.PointInsideUnitSphere();
    EXPECT_V3_BITS(nativeInside.x, nativeInside.y, nativeInside.z, inside);

    Quaternionf q;
    rotation(&q);
    Quaternionf nativeRotation = native.RandomRotation();
    EXPECT_BITS_EQ(nativeRotation.x, q.x);
    EXPECT_BITS_EQ(nativeRotation.w, q.w);
    // The rotation is expected with a w that is not negative.
    EXPECT_GE(q.w, 0.0f);

    // Equal states at the end show that both sides consumed the same sequence. The managed
    // property returns a signed int, so it is cast before the comparison.
    EXPECT_EQ(static_cast<uint32_t>(Call<int>("TovakEngine.Random:get_seed()")), native.GetX());
}

using DebugBindings = ManagedMathTest;

TEST_F(DebugBindings, LogLevelsPickTheScriptModesAndKeepTheContextID)
{
    // This process binds a recording body under the managed name, so the engine's is called
    // straight from its table.
    using LogFunction = void (*)(int, MonoString*, MonoObject*);
    auto log = reinterpret_cast<LogFunction>(FindCall(GetDebugInternalCalls(), "TovakEngine.Debug::Internal_Log"));
    ASSERT_NE(log, nullptr);

    MonoClass* objectClass = MonoTestRuntime::Get().FindClass("Object");
    ASSERT_NE(objectClass, nullptr);
    // A handle whose object is long gone: only its ID field is set.
    MonoObject* context = mono_object_new(MonoTestRuntime::Get().Domain(), objectClass);
    int id = 4242;
    // For a value field Mono copies from the address given, so the local id only has to live
    // through this call.
    mono_field_set_value(context, mono_class_get_field_from_name(objectClass, "m_InstanceID"), &id);

    struct Case
    {
        int level;
        int mode;
    };
    // Level 0 gives 0x4400 and level 1 gives 0x4200. Everything else, including 42 and -1, falls
    // into 0x4100, so an unknown level is treated like level 2. The bit 0x4000 is common to all of
    // them.
    const Case cases[] = {{0, 0x4400}, {1, 0x4200}, {2, 0x4100}, {3, 0x4100}, {42, 0x4100}, {-1, 0x4100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // A new capture for each level keeps the count at exactly one entry and the index at 0.
        LogCapture capture;
        log(c.level, mono_string_new(MonoTestRuntime::Get().Domain(), "hello"), context);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "hello");
        EXPECT_EQ(capture.Entries()[0].mode, c.mode);
        EXPECT_EQ(capture.Entries()[0].objectInstanceID, 4242);
    }

    LogCapture capture;
    // A null message is logged as empty text and a null context as ID 0; the entry itself is still
    // written.
    log(0, nullptr, nullptr);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "");
    EXPECT_EQ(capture.Entries()[0].objectInstanceID, 0);
}

TEST_F(DebugBindings, DrawingAndBreakDoNothingAndTheDebugFlagNeedsBuildSettings)
{
    LogCapture capture;
    V3 start{1, 2, 3}, end{4, 5, 6};
    Col color{1, 1, 1, 1};
    V3* startPtr = &start;
    V3* endPtr = &end;
    Col* colorPtr = &color;
    MonoBoolean depthTest = 1;
    // The INTERNAL_CALL form takes its structs by reference, hence the pointers for the two points
    // and the colour.
    Call<void>("TovakEngine.Debug:INTERNAL_CALL_DrawLine(Vector3&,Vector3&,Color&,single,bool)", startPtr, endPtr,
               colorPtr, 2.0f, depthTest);
    Call<void>("TovakEngine.Debug:Break()");
    Call<void>("TovakEngine.Debug:DebugBreak()");
    // Neither the line nor the two break calls may write to the log, and the test process has to
    // run on past them.
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_EQ(start.x, 1.0f);
    EXPECT_EQ(end.z, 6.0f);
    // No build settings in this process's manager table.
    EXPECT_EQ(Call<MonoBoolean>("TovakEngine.Debug:get_isDebugBuild()"), 0);
}

// Needs no fixture, because it reads the tables directly and calls nothing through Mono.
TEST(ScriptingInternalCallTables, EveryNameIsUniqueAndInItsClass)
{
    struct Area
    {
        std::span<const ScriptingInternalCall> calls;
        const char* prefix;
        size_t count;
    };
    // The counts are exact, so adding or removing an internal call means changing the number here
    // too.
    const Area areas[] = {{GetDebugInternalCalls(), "TovakEngine.Debug::", 5},
                          {GetTimeInternalCalls(), "TovakEngine.Time::", 16},
                          {GetRandomInternalCalls(), "TovakEngine.Random::", 9}};
    for (const Area& area : areas)
    {
        SCOPED_TRACE(area.prefix);
        EXPECT_EQ(area.calls.size(), area.count);
        for (size_t i = 0; i < area.calls.size(); ++i)
        {
            // rfind with position 0 tries only the start of the string, so a result of 0 means the
            // name begins with the prefix.
            EXPECT_EQ(std::string(area.calls[i].name).rfind(area.prefix, 0), 0u) << area.calls[i].name;
            EXPECT_NE(area.calls[i].function, nullptr);
            // Compares with the earlier entries only, which covers each pair once: 120 comparisons
            // for a table of 16.
            for (size_t j = 0; j < i; ++j)
                EXPECT_STRNE(area.calls[i].name, area.calls[j].name);
        }
    }
}
} // namespace

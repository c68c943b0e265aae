// Press dispatch of the game's buttons through the game assembly in the embedded runtime, JIT
// warmed: one frame of TouchInput's step with the pointer going down on the last of 1, 50 and 300
// registered buttons (every button before it projects its two corners and misses), at time scale
// 0 so that no press routine piles up; the release frame runs outside the timing. Against the
// 1-button press in the same run, and against two camera projections. Prints the microseconds per
// press, press300_over_press1 (linear growth expected) and extra_over_two_projections, the cost
// of each extra button in units of two projections (target at most 1).
#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <chrono>

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "bench/GameScriptsFixture.h"

namespace
{
// The managed half of the benchmark. Setup builds three separate button sets, and Use makes one of
// them the list in AuiButton.all, so sets that share positions don't compete for a press. Within a
// set the buttons are 25 x 40 on a 30 x 50 pitch and don't overlap, so a press at the last one's
// centre can hit only that one. Button 299, for example, sits at x = -435 + 29 * 30 = 435 and y =
// -290 + 9 * 50 = 160. The targets array holds x, y pairs, one pair per set.
const char* const kButtonsBenchSource = R"(
using System.Collections.Generic;
using TovakEngine;
public static class ButtonsBench
{
    public static readonly int[] Counts = { 1, 50, 300 };
    public static TouchInput touch;
    // The screen point of each set's last button.
    public static float[] targets = new float[6];
    public static int fired;
    static readonly List<AuiButton>[] sets = new List<AuiButton>[3];
    static Camera view;

    static void Count(AuiButton button) { ++fired; }

    // Buttons 25 x 40 design units apart on a 960 x 640 orthographic view, 30 to a row.
    public static int Setup()
    {
        Time.timeScale = 0f;
        var cameraObject = new GameObject("UI Camera");
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        view = (Camera)cameraObject.AddComponent(typeof(Camera));
        view.orthographic = true;
        view.orthographicSize = 320f;
        touch = (TouchInput)new GameObject("Touch Input").AddComponent(typeof(TouchInput));
        for (int s = 0; s < 3; ++s)
        {
            sets[s] = new List<AuiButton>();
            for (int i = 0; i < Counts[s]; ++i)
            {
                var holder = new GameObject("Button" + i);
                holder.transform.position = new Vector3(-435f + (i % 30) * 30f, -290f + (i / 30) * 50f, 0f);
                var button = (AuiButton)holder.AddComponent(typeof(AuiButton));
                button.size = new Vector3(25f, 40f, 1f);
                button.camera = view;
                button.onClick = Count;
                button.Build();
                button.UpdateScreenRect();
                sets[s].Add(button);
            }
            AuiButton last = sets[s][Counts[s] - 1];
            targets[2 * s] = (last.screenMin.x + last.screenMax.x) * 0.5f;
            targets[2 * s + 1] = (last.screenMin.y + last.screenMax.y) * 0.5f;
        }
        return 3;
    }

    public static int Use(int set)
    {
        AuiButton.all = sets[set];
        return Counts[set];
    }

    public static int Project(int times)
    {
        Vector3 p = new Vector3(12f, 34f, 0f), sum = Vector3.zero;
        for (int i = 0; i < times; ++i)
        {
            sum += view.WorldToScreenPoint(p);
            sum += view.WorldToScreenPoint(p + Vector3.one);
        }
        return (int)sum.x;
    }
}
)";

// Each count stands for two WorldToScreenPoint calls in Project, so one timed call makes 2000
// projections.
constexpr int kProjections = 1000;

// Holds the compiled scripts, the managers and the managed handles the presses need. Members
// initialize in declaration order, so scripts must stay ahead of the methods looked up through it.
// The constructor may return early, and a null update is how the benchmark learns that set-up did
// not complete.
struct ButtonsFixture
{
    GameScriptsFixture scripts{"ButtonsBench", kButtonsBenchSource};
    MonoMethod* setup = scripts.Method("Setup", 0);
    MonoMethod* use = scripts.Method("Use", 1);
    MonoMethod* project = scripts.Method("Project", 1);
    ScreenManager screen;
    InputManager* input = nullptr;
    MonoObject* touch = nullptr;
    MonoMethod* update = nullptr;
    MonoClassField* firedField = nullptr;
    MonoVTable* helper = nullptr;
    float targets[6] = {};

    ButtonsFixture()
    {
        if (!scripts.Error().empty())
            return;
        screen.SetSize(960, 640);
        // The manager is a member registered by address, so the fixture has to outlive every use
        // of it. The benchmark keeps it in a function-local static.
        SetScreenManager(&screen);
        input = static_cast<InputManager*>(
            CreateObjectOfClass(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kInputManager, input);
        // The screen size and the input manager are in place before this call, because Setup
        // computes the buttons' screen rectangles and the target points from them. A result other
        // than 3 means it did not finish.
        if (GameScriptsFixture::Run(setup) != 3)
            return;
        MonoClass* klass = mono_method_get_class(setup);
        helper = mono_class_vtable(mono_domain_get(), klass);
        // The managed static field keeps the TouchInput object reachable while this side holds a
        // bare pointer to it.
        mono_field_static_get_value(helper, mono_class_get_field_from_name(klass, "touch"), &touch);
        MonoArray* points = nullptr;
        mono_field_static_get_value(helper, mono_class_get_field_from_name(klass, "targets"), &points);
        // The points are copied into native floats, so later presses need no access to the managed
        // array.
        for (int i = 0; i < 6 && points != nullptr; ++i)
            targets[i] = mono_array_get(points, float, i);
        firedField = mono_class_get_field_from_name(klass, "fired");
        // Looked up on the object's actual class and last of all, so a non-null update implies
        // that the earlier steps succeeded.
        if (touch != nullptr)
            update = mono_class_get_method_from_name(mono_object_get_class(touch), "Update", 0);
    }

    // Reads the managed counter directly through its static field, without running any managed
    // code.
    int Fired()
    {
        int fired = 0;
        mono_field_static_get_value(helper, firedField, &fired);
        return fired;
    }

    // Runs one Update by hand, so a frame happens exactly when the benchmark asks for it.
    void Step()
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(update, touch, nullptr, &exception);
    }

    // The down frame's step, timed; then the release frame.
    std::chrono::steady_clock::duration Press(int set)
    {
        // Set 2, for example, reads its x and y from targets[4] and targets[5]. Position and
        // button state are both set before the step, so the step sees the pointer go down already
        // on the target.
        input->SetMousePosition(Vector2f(targets[2 * set], targets[2 * set + 1]));
        input->SetKeyState(InputManager::kMouseButton0, true);
        const auto start = std::chrono::steady_clock::now();
        Step();
        const auto took = std::chrono::steady_clock::now() - start;
        // Closes the down frame, so the release below belongs to a frame of its own. Without the
        // release, the button would still be held at the next call and there would be no new press
        // to measure.
        input->EndFrame();
        input->SetKeyState(InputManager::kMouseButton0, false);
        Step();
        input->EndFrame();
        return took;
    }
};

void BM_ButtonPress(benchmark::State& state)
{
    // Static, because the library may call this function several times while choosing an iteration
    // count, and the compile and set-up should happen once.
    static ButtonsFixture fixture;
    if (!fixture.scripts.Error().empty())
    {
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    if (fixture.update == nullptr)
    {
        state.SkipWithError("the buttons were not set up");
        return;
    }
    // Each set's press must reach its last button and fire once.
    for (int set = 0; set < 3; ++set)
    {
        int index = set;
        // Mono takes value-type arguments by address, so the set number is copied into a local
        // that can be pointed to.
        void* args[] = {&index};
        GameScriptsFixture::Run(fixture.use, args);
        const int before = fixture.Fired();
        fixture.Press(set);
        // Proves that the timed path really reaches the last button. A press that missed would
        // still yield a plausible time. These presses also run the managed press code once per set
        // before timing starts.
        if (fixture.Fired() != before + 1)
        {
            state.SkipWithError("a press did not fire its button once");
            return;
        }
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration pressed[3] = {}, projected{};
    for (auto _ : state)
    {
        // The three sizes take turns within each iteration, so drift in machine speed affects them
        // alike. Switching the set happens outside the time Press returns.
        for (int set = 0; set < 3; ++set)
        {
            int index = set;
            void* args[] = {&index};
            GameScriptsFixture::Run(fixture.use, args);
            pressed[set] += fixture.Press(set);
        }
        int times = kProjections;
        void* args[] = {&times};
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.project, args));
        projected += Clock::now() - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    // Turns an accumulated duration into mean microseconds per iteration.
    auto us = [&](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / iterations; };
    state.counters["press1_us"] = us(pressed[0]);
    state.counters["press50_us"] = us(pressed[1]);
    state.counters["press300_us"] = us(pressed[2]);
    state.counters["press300_over_press1"] =
        pressed[0].count() > 0 ? static_cast<double>(pressed[2].count()) / static_cast<double>(pressed[0].count()) : 0.0;
    // The mean time of one Project call divided by its 1000 rounds gives the cost of one pair of
    // projections.
    const double twoProjections = us(projected) / kProjections;
    state.counters["two_projections_us"] = twoProjections;
    // Going from 1 to 300 buttons adds 299, and the subtraction removes the fixed cost of a press.
    // With 31 us for 300 buttons and 1.1 us for one, each extra button costs 29.9 / 299 = 0.1 us;
    // against a pair costing 0.2 us the result is 0.5.
    state.counters["extra_over_two_projections"] =
        twoProjections > 0 ? (us(pressed[2]) - us(pressed[0])) / 299.0 / twoProjections : 0.0;
}
BENCHMARK(BM_ButtonPress)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

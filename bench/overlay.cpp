// The battle overlay's frame step through the game assembly in the embedded runtime, JIT warmed:
// DeployBoard.Update with its 25 floating texts, 10 one-shot and 10 looping markers and both edge
// arrows in use (time scale 0, so nothing expires), against a plain managed loop of the same 47
// projections (battle camera to screen, screen to interface) and position writes in the same run.
// Prints update_us, plain_us, overlay_over_projections (target at most 2) and the managed bytes
// allocated per update (target 0).
#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <chrono>

#include "Runtime/Graphics/ScreenManager.h"
#include "bench/GameScriptsFixture.h"
#include "tests/TestSupport/ManagedAllocationCounter.h"

namespace
{
// The managed half of the bench, handed to GameScriptsFixture as source text. Setup fills the
// board first and only then copies its state into items and points, because the anchors and
// targets exist only after the Show and SetTracked calls. The slots are laid out as texts 0 to 24,
// hit markers at 25 + 2i, loop markers at 26 + 2i and arrows at 45 and 46. With i = 9 the markers
// land on 43 and 44, just below the arrows, so a change to TextSlots or MarkerSlots must also
// change these offsets and kItems.
const char* const kOverlayBenchSource = R"(
using TovakEngine;
public static class OverlayBench
{
    public static DeployBoard board;
    static Camera battle;
    static Camera ui;
    const int kItems = 47;
    static readonly Transform[] items = new Transform[kItems];
    static readonly Vector3[] points = new Vector3[kItems];

    static TextMesh Text(string name)
    {
        var holder = new GameObject(name);
        holder.AddComponent(typeof(MeshRenderer));
        return (TextMesh)holder.AddComponent(typeof(TextMesh));
    }

    static T Sprite<T>(string name) where T : SpriteView
    {
        var sprite = (T)new GameObject(name).AddComponent(typeof(T));
        sprite.materials = new Material[4];
        return sprite;
    }

    static Transform Anchor(float x, float z)
    {
        var anchor = new GameObject("Anchor").transform;
        anchor.position = new Vector3(x, 0f, z);
        return anchor;
    }

    // Everything in use; answers the texts in use plus the active markers (45).
    public static int Setup()
    {
        Time.timeScale = 0f;
        var battleView = new GameObject("Battle View");
        battleView.transform.position = new Vector3(0f, 10f, -20f);
        battle = (Camera)battleView.AddComponent(typeof(Camera));
        var uiView = new GameObject("UI View");
        uiView.transform.position = new Vector3(0f, 0f, -10f);
        ui = (Camera)uiView.AddComponent(typeof(Camera));
        ui.orthographic = true;
        ui.orthographicSize = 320f;
        var holder = new GameObject("Overlay");
        holder.active = false;
        board = (DeployBoard)holder.AddComponent(typeof(DeployBoard));
        board.smallTextTemplate = Text("Small");
        board.largeTextTemplate = Text("Large");
        board.hitMarkerTemplate = Sprite<SpriteAnimator>("Hit");
        board.loopMarkerTemplate = Sprite<SpriteAnimator>("Loop");
        board.arrowA = Sprite<SpriteView>("Arrow A");
        board.arrowB = Sprite<SpriteView>("Arrow B");
        board.arrowBIcon = Sprite<SpriteView>("Arrow B Icon");
        board.uiCamera = ui;
        board.battleCamera = battle;
        board.Init();
        for (int i = 0; i < DeployBoard.SmallTexts; ++i)
            board.ShowSmallText(new Vector3(i - 10f, 0f, 10f), "12");
        for (int i = DeployBoard.SmallTexts; i < DeployBoard.TextSlots; ++i)
            board.ShowLargeText(new Vector3(i - 22f, 1f, 10f), "345", false);
        for (int i = 0; i < DeployBoard.MarkerSlots; ++i)
        {
            board.ShowHitMarker(Anchor(i - 5f, 8f), 1f);
            board.ShowLoopMarker(Anchor(i - 5f, 12f), 1f);
        }
        board.SetTrackedA(Anchor(0f, -60f));
        board.SetTrackedB(Anchor(400f, 10f), 0);
        int shown = 0;
        for (int i = 0; i < DeployBoard.TextSlots; ++i)
        {
            if (board.floatingTexts[i].inUse)
                ++shown;
            items[i] = board.floatingTexts[i].text.transform;
            points[i] = board.floatingTexts[i].anchor;
        }
        for (int i = 0; i < DeployBoard.MarkerSlots; ++i)
        {
            if (board.hitMarkers[i].gameObject.active)
                ++shown;
            if (board.loopMarkers[i].gameObject.active)
                ++shown;
            items[25 + 2 * i] = board.hitMarkers[i].transform;
            points[25 + 2 * i] = board.hitTargets[i].position + Vector3.up;
            items[26 + 2 * i] = board.loopMarkers[i].transform;
            points[26 + 2 * i] = board.loopTargets[i].position + Vector3.up;
        }
        items[45] = board.arrowA.transform;
        points[45] = board.trackedA.position;
        items[46] = board.arrowB.transform;
        points[46] = board.trackedB.position;
        return shown;
    }

    public static int Plain()
    {
        int sum = 0;
        for (int i = 0; i < kItems; ++i)
        {
            Vector3 s = battle.WorldToScreenPoint(points[i]);
            Vector3 u = ui.ScreenToWorldPoint(s);
            Transform item = items[i];
            item.position = new Vector3(u.x, u.y, item.position.z);
            sum += (int)u.x;
        }
        return sum;
    }
}
)";

// Owns what the managed code needs for the whole run. Member order matters: setup and plain are
// initialized through scripts, so scripts has to be declared before them.
struct OverlayFixture
{
    GameScriptsFixture scripts{"OverlayBench", kOverlayBenchSource};
    MonoMethod* setup = scripts.Method("Setup", 0);
    MonoMethod* plain = scripts.Method("Plain", 0);
    ScreenManager screen;
    // Stays null when the scripts failed or Setup left the static field empty. update then stays
    // null too, which is what the benchmark tests before it calls Step.
    MonoObject* board = nullptr;
    MonoMethod* update = nullptr;
    int shown = 0;

    OverlayFixture()
    {
        // Leaves shown at 0 and update at null, so nothing managed is run after a script error.
        if (!scripts.Error().empty())
            return;
        // The size is set and the manager installed before Setup creates its cameras. The height
        // of 640 is twice the interface camera's orthographicSize of 320.
        screen.SetSize(960, 640);
        // Hands out the address of a member, so the fixture must live as long as anything asks for
        // the screen. The static local in the benchmark sees to that.
        SetScreenManager(&screen);
        shown = GameScriptsFixture::Run(setup);
        MonoClass* klass = mono_method_get_class(setup);
        // Static fields live in the class's vtable for a domain, so the vtable is needed to read
        // one. The value copied out is the object reference itself, and the managed field goes on
        // referring to the board.
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, "board"), &board);
        // The lookup starts from the object's runtime class and asks for an Update without
        // parameters.
        if (board != nullptr)
            update = mono_class_get_method_from_name(mono_object_get_class(board), "Update", 0);
    }

    // Needs a non-null update. Passing the exception slot makes the runtime hand a managed
    // exception back here, where it becomes a false result.
    bool Step()
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(update, board, nullptr, &exception);
        return exception == nullptr;
    }
};

void BM_OverlayUpdate(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count. The
    // static makes Setup run once and lets later calls reuse the same board.
    static OverlayFixture fixture;
    if (!fixture.scripts.Error().empty())
    {
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    // The null test must come first, since Step invokes update. The expected 45 is 25 texts plus
    // 10 hit and 10 loop markers; the arrows are not counted. The Step call also gets Update
    // compiled before timing starts.
    if (fixture.update == nullptr || fixture.shown != 45 || !fixture.Step())
    {
        state.SkipWithError("the overlay was not set up or its update raised");
        return;
    }
    // Warms up the baseline in the same way, so neither side pays for its compilation inside the
    // loop.
    GameScriptsFixture::Run(fixture.plain);
    using Clock = std::chrono::steady_clock;
    Clock::duration updated{}, plain{};
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        // Both reads of the byte counter lie outside the timed span, so their cost does not enter
        // update_us.
        const std::int64_t before = ManagedAllocationCounter::BytesOnThisThread();
        Clock::time_point start = Clock::now();
        fixture.Step();
        updated += Clock::now() - start;
        bytes += ManagedAllocationCounter::BytesOnThisThread() - before;
        start = Clock::now();
        // Using the returned sum keeps the call's result alive. Timing both sides in each
        // iteration exposes them to the same machine conditions.
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.plain));
        plain += Clock::now() - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["update_us"] = std::chrono::duration<double, std::micro>(updated).count() / iterations;
    state.counters["plain_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    // Both totals cover the same iterations, so they divide directly without averaging. A zero
    // baseline gives 0 instead of a division by zero.
    state.counters["overlay_over_projections"] =
        plain.count() > 0 ? static_cast<double>(updated.count()) / static_cast<double>(plain.count()) : 0.0;
    state.counters["bytes_per_update"] = static_cast<double>(bytes) / iterations;
    // Tells a real zero in bytes_per_update from a zero that only means counting was off.
    state.counters["counting"] = ManagedAllocationCounter::Enabled() ? 1 : 0;
}
BENCHMARK(BM_OverlayUpdate)->Unit(benchmark::kMicrosecond);

// At namespace scope this is constructed before main, and so before the first benchmark call
// builds the static fixture.
const ManagedAllocationCounter kAllocationCounter("OverlayBench::AllocatedBytes");
} // namespace

BENCHMARK_MAIN();

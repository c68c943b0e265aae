// Opening a parts-shop tab through the game assembly in the embedded runtime, JIT warmed:
// PartShopPanel.OpenTab and Show of a kind with 24 entries (deciphering and reading a 72-line
// enciphered shop list, 24 copies of the icon template with their refreshes, the first page
// laid out) against 24 instantiations of the template alone in the same run. The previous
// opening's copies are destroyed before each timed step on both sides, and the delayed destroys
// run outside the timing. The templates' states are empty materials: no bundle is loaded.
// Prints opening_ms, instantiate_ms and opentab_over_instantiate (target at most 3).
#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <chrono>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "bench/GameScriptsFixture.h"

namespace
{
// The script side, handed to the fixture below as source. Setup has to run first: it makes the
// camera before the buttons that store it, and gives the panel its encoded list through
// storedListSource. List ids meet the catalogue by arithmetic: kind 2, entry 3 is written as 100 *
// (2 + 1) + 3 = 303, the id Parts(2, 300) gives its fourth record. Kind 2 is listed with count 5,
// the other kinds with 1. Open leaves its copies in shop.items and InstantiateAlone in copies;
// Clear empties both lists, so neither side's copies pile up from pass to pass.
const char* const kPartShopBenchSource = R"(
using System.Collections.Generic;
using System.Text;
using TovakEngine;
public static class PartShopBench
{
    public const int Entries = 24;
    static PartShopPanel shop;
    static Camera view;
    static GameObject template;
    static readonly List<GameObject> copies = new List<GameObject>();

    static GameObject Child(GameObject parent, string name, float x, float y)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent.transform;
        holder.transform.localPosition = new Vector3(x, y, 0f);
        return holder;
    }

    static SpriteView Sprite(GameObject parent, string name, int states)
    {
        var view = (SpriteView)Child(parent, name, 0f, 0f).AddComponent(typeof(SpriteView));
        view.materials = new Material[states];
        return view;
    }

    static AuiButton Button(GameObject parent, string name, float x, float y)
    {
        var button = (AuiButton)Child(parent, name, x, y).AddComponent(typeof(AuiButton));
        button.materials = new Material[2];
        button.size = new Vector3(60f, 40f, 1f);
        button.camera = view;
        return button;
    }

    static TextMesh Text(GameObject parent, string name)
    {
        GameObject holder = Child(parent, name, 0f, 0f);
        holder.AddComponent(typeof(MeshRenderer));
        return (TextMesh)holder.AddComponent(typeof(TextMesh));
    }

    static PartRecord[] Parts(int kind, int first)
    {
        var parts = new PartRecord[Entries];
        for (int i = 0; i < Entries; ++i)
            parts[i] = new PartRecord { kind = kind, name = "Part " + (first + i), stats = new StatBlock(),
                                        id = first + i, value1 = 1, value2 = 10 };
        return parts;
    }

    // A catalogue and a shop list of 24 parts of each kind; the panel with its eight slots,
    // three pages, badges, detail texts and preview window. Answers the entries of kind 2.
    public static int Setup()
    {
        Time.timeScale = 0f;
        var cameraObject = new GameObject("UI Camera");
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        view = (Camera)cameraObject.AddComponent(typeof(Camera));
        view.orthographic = true;
        view.orthographicSize = 320f;
        var parts = new PartCatalog();
        parts.kind0 = Parts(0, 100);
        parts.kind1 = Parts(1, 200);
        parts.kind2 = Parts(2, 300);
        var all = new List<PartRecord>(parts.kind0);
        all.AddRange(parts.kind1);
        all.AddRange(parts.kind2);
        parts.all = all.ToArray();
        GameData.Parts = parts;
        var list = new StringBuilder();
        for (int kind = 0; kind < 3; ++kind)
            for (int i = 0; i < Entries; ++i)
                list.Append(GameLiterals.PartKindCodes[kind]).Append("\t-\t").Append(100 * (kind + 1) + i)
                    .Append('\t').Append(kind == 2 ? 5 : 1).Append('\n');
        string stored = TextAssetCipher.Encode(list.ToString(), GameLiterals.TableKey);
        PartShopPanel.storedListSource = () => stored;

        var root = new GameObject("Parts Shop");
        shop = (PartShopPanel)root.AddComponent(typeof(PartShopPanel));
        shop.materialsLoaded = true;
        shop.tabHeader = Sprite(root, "Tab Header", 3);
        shop.buyButton = Button(root, "Buy", 50f, -200f);
        shop.buyLabel = Sprite(root, "Buy Label", 2);
        shop.previewButton = Button(root, "Preview", 94f, -200f);
        shop.previewLabel = Sprite(root, "Preview Label", 2);
        shop.previewCloseButton = Button(root, "Preview Close", -100f, 120f);
        shop.closeButton = Button(root, "Close", 420f, 250f);
        int[] states = { 29, 25, 11 };
        for (int k = 0; k < 3; ++k)
            shop.templates[k] = Sprite(root, "Icon Template " + k, states[k]);
        template = shop.templates[2].gameObject;
        for (int i = 0; i < 8; ++i)
        {
            shop.slotButtons.Add(Button(root, "Slot " + i, 60f + 80f * (i % 4), 150f - 80f * (i / 4)));
            GameObject badge = Child(root, "Badge " + i, 0f, 0f);
            shop.countBadges.Add(badge);
            shop.countTexts.Add(Text(badge, "Count"));
        }
        for (int p = 0; p < 3; ++p)
        {
            AuiButton page = Button(root, "Page " + p, 100f * p, -120f);
            page.tag = p;
            shop.pageButtons.Add(page);
        }
        shop.selectionFrame = Sprite(root, "Selection Frame", 1);
        shop.nameText = Text(root, "Name");
        shop.levelText = Text(root, "Level");
        for (int i = 0; i < 3; ++i)
        {
            shop.statNameTexts.Add(Text(root, "Stat Name " + i));
            shop.statValueTexts.Add(Text(root, "Stat Value " + i));
        }
        shop.priceText = Text(root, "Price");
        shop.currencyIcon = Sprite(root, "Currency", 2);
        shop.previewRoot = Child(root, "Preview", -180f, 0f);
        shop.previewAnchor = Child(shop.previewRoot, "Preview Anchor", 0f, 0f);
        root.SetActiveRecursively(false);
        return Open();
    }

    // The previous opening's copies and the template's lone copies, destroyed.
    public static int Clear()
    {
        foreach (SpriteView item in shop.items)
            Object.Destroy(item.gameObject);
        shop.items.Clear();
        foreach (GameObject copy in copies)
            Object.Destroy(copy);
        copies.Clear();
        return 0;
    }

    // The kind-2 tab opened and shown; answers its entries and the shown page's badges.
    public static int Open()
    {
        shop.OpenTab(2);
        shop.Show();
        int badges = 0;
        foreach (GameObject badge in shop.countBadges)
            if (badge.active)
                ++badges;
        return shop.items.Count * 100 + badges;
    }

    public static int InstantiateAlone()
    {
        for (int i = 0; i < Entries; ++i)
            copies.Add((GameObject)Object.Instantiate(template));
        return copies.Count;
    }
}
)";

// Keeps the loaded scripts, the method handles and the screen together for the whole run. Members
// are initialised in the order they are declared, so scripts must stay above the handles that are
// looked up through it.
struct PartShopFixture
{
    GameScriptsFixture scripts{"PartShopBench", kPartShopBenchSource};
    MonoMethod* setup = scripts.Method("Setup", 0);
    MonoMethod* clear = scripts.Method("Clear", 0);
    MonoMethod* open = scripts.Method("Open", 0);
    MonoMethod* instantiate = scripts.Method("InstantiateAlone", 0);
    // Registered by address in the constructor, so it must live as long as script code may ask for
    // the screen. The benchmark's static fixture keeps it until the program ends.
    ScreenManager screen;
    // Setup's answer, entries * 100 + badges. It stays -1 when the scripts report an error and
    // Setup is not run.
    int opened = -1;

    // Setup already opens the shop once, so the screen and the playing state have to be in place
    // before it is run.
    PartShopFixture()
    {
        if (!scripts.Error().empty())
            return;
        // The height of 640 is twice the orthographic size of 320 that Setup gives the UI camera;
        // change the two together.
        screen.SetSize(960, 640);
        SetScreenManager(&screen);
        // Object.Destroy schedules only while the world plays.
        SetIsWorldPlaying(true);
        opened = GameScriptsFixture::Run(setup);
        // Removes the copies made by Setup's own opening, so that the first timed step starts with
        // as few objects as the later ones.
        Flush();
    }

    // Clears both sides' copies and runs the scheduled destroys.
    void Flush()
    {
        // Clear only asks for the destroys and empties the script's lists; the objects go when the
        // delayed calls run. The order matters: an update before Clear would find nothing
        // scheduled by it.
        GameScriptsFixture::Run(clear);
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
    }
};

// Each pass times one opening and one round of bare instantiations back to back, so a slow spell
// of the machine tends to touch both sides of the ratio.
void BM_PartShopOpenTab(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count.
    // Being static, the fixture is built once and the shop is set up a single time.
    static PartShopFixture fixture;
    if (!fixture.scripts.Error().empty())
    {
        // Returning here matters: the method handles below come from the scripts that failed.
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    // 24 entries, and all eight slots of page 0 show a count badge (count 5).
    if (fixture.opened != 24 * 100 + 8)
    {
        // Open answers 24 * 100 + 8 = 2408 for a full first page. Badges cannot exceed the eight
        // slots, so the two parts of the number never run into each other. A shop that opened
        // empty would otherwise give a flatteringly small time.
        state.SkipWithError("the tab did not open with its 24 entries and the first page's badges");
        return;
    }
    using Clock = std::chrono::steady_clock;
    // Sums over all passes, braced so that both start at zero.
    Clock::duration opening{}, alone{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.open));
        opening += Clock::now() - start;
        // Runs after the clock has been read, so the destroys are charged to neither side, and the
        // instantiations start without the opening's copies.
        fixture.Flush();
        start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.instantiate));
        alone += Clock::now() - start;
        fixture.Flush();
    }
    const double iterations = static_cast<double>(state.iterations());
    // Turns a sum into the mean per pass: 30 ms gathered over 10 iterations gives 3.
    auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / iterations; };
    state.counters["opening_ms"] = ms(opening);
    state.counters["instantiate_ms"] = ms(alone);
    // The guard keeps a division by zero out of the counter; 0 then means that there was no
    // measurable reference.
    state.counters["opentab_over_instantiate"] = ms(alone) > 0.0 ? ms(opening) / ms(alone) : 0.0;
}
// The unit applies to the library's own time column, which covers both sides and the flushes
// between them. The counters are already in milliseconds and are the figures to read.
BENCHMARK(BM_PartShopOpenTab)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

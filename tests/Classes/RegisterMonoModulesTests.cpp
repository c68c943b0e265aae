/*
 * Checks the two registration steps that connect managed code to native functions: the plug-in
 * entries found by name, and the tables of internal calls grouped into areas. A recording
 * registrar and a collecting callback capture what is registered, so order and completeness can be
 * compared. The last test goes the whole way: it compiles a small C# library, loads it into the
 * Mono runtime and calls the plug-in entries from managed code. Registration has to happen before
 * those calls, as the names are looked up in the registered table.
 */
#include "Classes/RegisterAllInternalCalls.h"
#include "Classes/RegisterMonoModules.h"
#include "game/plugins/PluginEntryPoints.h"
#include "game/plugins/TovakAdMob.h"
#include "Platform/StoreKit/PaymentQueue.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/ExportGenerated/MathBindings.h"
#include "TestSupport/MonoTestRuntime.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Writes every registrar call into one list, so the order across different kinds of call can be
// compared. Function addresses go into a second list that grows only with symbols, so its index is
// the position among the symbols.
class RecordingRegistrar : public ScriptingModuleRegistrar
{
public:
    void SetAOTOnly(bool aotOnly) override { calls.push_back(aotOnly ? "aot-only 1" : "aot-only 0"); }
    void RegisterAOTModule(void*) override { calls.push_back("module"); }
    void RegisterPluginSymbol(const char* name, const void* function) override
    {
        calls.push_back(std::string("symbol ") + name);
        functions.push_back(function);
    }
    void ReportRunningWithJIT() override { calls.push_back("jit"); }

    std::vector<std::string> calls;
    std::vector<const void*> functions;
};

TEST(RegisterScriptingModules, SetsSwitchesAndMapsThePluginEntriesInTableOrder)
{
    // The overload with a registrar is used here, so the calls go to the recorder and can be
    // inspected without a runtime.
    RecordingRegistrar recorder;
    RegisterScriptingModules(recorder);

    const ScriptingBuildSwitches& switches = GetScriptingBuildSwitches();
    EXPECT_FALSE(switches.startMotionSensorsAtLaunch);
    EXPECT_EQ(switches.useDirectAOTMethodEntryPoints, 0);
    EXPECT_EQ(switches.monoAOTOnly, 1);

    // This build links no full-AOT images: the AOT-only switch must not reach the runtime.
    ASSERT_TRUE(GetAOTModuleRecords().empty());
    // With no full-AOT images the list opens with the JIT report and holds neither an AOT-only
    // call nor a module, although the switch itself reads 1.
    const std::vector<std::string> expected = {
        "jit",
        "symbol _InitStore",
        "symbol _CloseStore",
        "symbol _BuyItem",
        "symbol _CheckTransaction",
        "symbol _ResultTranscation",
        "symbol _InitAdMob",
        "symbol _ShowAdMob",
        "symbol _HideAdMob",
        "symbol _ResizeAdMob",
    };
    EXPECT_EQ(recorder.calls, expected);
    // The first, fifth and last addresses are checked against their functions, which would expose
    // a table whose names and functions had slipped against each other.
    ASSERT_EQ(recorder.functions.size(), 9u);
    EXPECT_EQ(recorder.functions[0], reinterpret_cast<const void*>(&InitStore));
    EXPECT_EQ(recorder.functions[4], reinterpret_cast<const void*>(&ResultTranscation));
    EXPECT_EQ(recorder.functions[8], reinterpret_cast<const void*>(&ResizeAdMob));
}

TEST(RegisterScriptingModules, OnlyRegisteredNamesResolve)
{
    RegisterScriptingModules();
    EXPECT_EQ(FindRegisteredPluginSymbol("_BuyItem"), reinterpret_cast<const void*>(&BuyItem));
    // The lookup needs the exact registered name with its leading underscore. It does not fall
    // back to symbols of the process, so even strlen is not found, and a null name gives null.
    EXPECT_EQ(FindRegisteredPluginSymbol("BuyItem"), nullptr);
    EXPECT_EQ(FindRegisteredPluginSymbol("strlen"), nullptr);
    EXPECT_EQ(FindRegisteredPluginSymbol(nullptr), nullptr);
}

// Whole sets: a call dropped from one of these areas' tables is caught here. Networking holds
// every call its eight classes declare.
TEST(RegisterAllInternalCalls, TerrainNavigationAndNetworkingRegisterTheirWholeSets)
{
    struct Case
    {
        const char* areaPrefix;
        size_t calls;
    };
    // The prefixes are matched against area names, so one case can add up several areas.
    // "navigation " ends in a space and therefore takes in names such as "navigation paths".
    const Case cases[] = {{"terrain", 112u}, {"navigation ", 74u}, {"networking", 113u}};
    for (const Case& c : cases)
    {
        size_t calls = 0;
        int areas = 0;
        // Searching backwards from position 0 can match only at the start of the name. Areas
        // without a table have a null calls pointer and must be skipped before it is called.
        for (const InternalCallArea& area : GetInternalCallAreas())
            if (std::string(area.name).rfind(c.areaPrefix, 0) == 0 && area.calls)
            {
                calls += area.calls().size();
                ++areas;
            }
        // Tells a prefix that matches no area apart from an area whose table has the wrong size.
        EXPECT_GT(areas, 0) << c.areaPrefix;
        EXPECT_EQ(calls, c.calls) << c.areaPrefix;
    }
}

TEST(RegisterAllInternalCalls, AreasRunInOrderWithoutDuplicateNames)
{
    std::span<const InternalCallArea> areas = GetInternalCallAreas();
    ASSERT_EQ(areas.size(), 39u);
    EXPECT_STREQ(areas.front().name, "Game Center (first part)");
    EXPECT_STREQ(areas[13].name, "math");
    EXPECT_STREQ(areas.back().name, "navigation paths");

    // Static, so the lambda below can use it without a capture. It keeps its content between runs
    // in the same process and is therefore cleared first.
    static std::vector<std::pair<std::string, const void*>> seen;
    seen.clear();
    RegisterAllInternalCalls([](const char* name, const void* function) { seen.emplace_back(name, function); });

    // Every filled area's table, in area order, each in its own order.
    std::vector<std::pair<std::string, const void*>> expected;
    for (const InternalCallArea& area : areas)
    {
        // An area may stand in the list without a table; it keeps its place in the order but adds
        // no calls.
        if (!area.calls)
            continue;
        for (const InternalCallEntry& call : area.calls())
            expected.emplace_back(call.name, call.function);
    }
    EXPECT_GE(expected.size(), GetMathInternalCalls().size());
    ASSERT_EQ(seen.size(), expected.size());
    std::set<std::string> names;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i], expected[i]);
        // Inserting into the set reports false for a name already there, so a duplicate is caught
        // even when it comes from a different area.
        EXPECT_TRUE(names.insert(seen[i].first).second) << "duplicate " << seen[i].first;
        // "TovakEngine." or, for the reproduction class, "TovakEngineInternal.".
        EXPECT_EQ(seen[i].first.rfind("TovakEngine", 0), 0u) << seen[i].first;
    }
    // Math comes before the debug, time and random areas.
    auto position = [](const char* name) {
        // Returns an iterator into seen; as both come from the same vector, comparing them
        // compares the order of registration.
        return std::find_if(seen.begin(), seen.end(), [name](const auto& call) { return call.first == name; });
    };
    EXPECT_LT(position(GetMathInternalCalls().front().name), position(GetDebugInternalCalls().front().name));
}

// C# source of the managed side, compiled while the test runs. "__Internal" makes Mono look for
// the entry in the host program instead of a library file. Strings are passed as bytes with a
// closing zero, as native code expects, and bool results are marked as one byte because the
// default marshalling would read four. Each public method returns 1 when all its answers were
// right and 0 otherwise.
const char* const kPluginProbeSource = R"(
using System;
using System.Runtime.InteropServices;
public static class PluginProbe
{
    [DllImport("__Internal")] static extern void _InitStore();
    [DllImport("__Internal")] static extern void _CloseStore();
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _BuyItem(byte[] id);
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _CheckTransaction();
    [DllImport("__Internal")] static extern int _ResultTranscation();
    [DllImport("__Internal")] static extern void _InitAdMob(byte[] id);
    [DllImport("__Internal")] static extern void _ShowAdMob();
    [DllImport("__Internal")] static extern void _HideAdMob();
    [DllImport("__Internal")] static extern void _ResizeAdMob(bool portrait, int x, int y);
    [DllImport("__Internal")] static extern void _NoSuchEntry();
    [DllImport("__Internal", EntryPoint = "strlen")] static extern int HostStrlen(string text);

    public static int CallRegistered()
    {
        _InitStore();
        int answer = (_CheckTransaction() ? 10 : 0) + _ResultTranscation();
        _CloseStore();
        return answer == 0 ? 1 : 0;
    }
    static byte[] Text(string text) { return System.Text.Encoding.UTF8.GetBytes(text + "\0"); }
    // Each entry with its real shape; a wrong marshalling shows in the answers.
    public static int CallAllNine()
    {
        _CloseStore();
        if (_BuyItem(Text("tovak.x"))) return 0;
        _InitStore();
        bool bought = _BuyItem(Text("tovak.x"));
        bool running = _CheckTransaction();
        int result = _ResultTranscation();
        _CloseStore();
        if (!(bought == true && running == true && result == 0 && !_CheckTransaction())) return 0;
        _InitAdMob(Text("tovak-banner"));
        _HideAdMob();
        _ShowAdMob();
        _ResizeAdMob(true, 1, 1);
        return 1;
    }
    public static int ResizeLandscape()
    {
        _ResizeAdMob(false, 1, 1);
        return 1;
    }
    public static int CallUnregistered()
    {
        try { _NoSuchEntry(); return 0; }
        catch (EntryPointNotFoundException) { return 1; }
    }
    public static int CallExportedButUnregistered()
    {
        try { HostStrlen("abc"); return 0; }
        catch (EntryPointNotFoundException) { return 1; }
    }
}
)";

// Calls a static probe method without parameters. Setup problems give negative results, -1 for a
// missing class or method and -2 for an exception or no result, so they cannot be mistaken for the
// 0 or 1 of the probe itself.
int InvokeProbe(MonoImage* image, const char* method)
{
    MonoClass* klass = mono_class_from_name(image, "", "PluginProbe");
    if (!klass)
        return -1;
    MonoMethod* found = mono_class_get_method_from_name(klass, method, 0);
    if (!found)
        return -1;
    // Passing the address of this variable makes Mono hand an uncaught managed exception back to
    // the caller, where it can be turned into a result.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, nullptr, &exception);
    if (exception || !result)
        return -2;
    // The method returns a boxed int, and unboxing gives a pointer to the value inside the object.
    return *static_cast<int*>(mono_object_unbox(result));
}

TEST(PluginEntries, ManagedCallsReachOnlyTheTable)
{
    // Without the managed compiler there is no library to load, so the test is skipped and not
    // failed.
    if (std::system("command -v mcs > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the managed compiler mcs is not installed";
    MonoTestRuntime& runtime = MonoTestRuntime::Get();
    ASSERT_EQ(runtime.Error(), "");

    TestTempFolder folder;
    const std::string source = folder.Join("PluginProbe.cs");
    const std::string dll = folder.Join("PluginProbe.dll");
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before mcs reads it.
    std::ofstream(source) << kPluginProbeSource;
    const std::string command = "mcs -nologo -target:library -out:" + dll + " " + source + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // Fills the table the managed lookups depend on; a probe called earlier would not find its
    // entries.
    RegisterScriptingModules();
    MonoAssembly* assembly = mono_domain_assembly_open(runtime.Domain(), dll.c_str());
    ASSERT_NE(assembly, nullptr);
    MonoImage* image = mono_assembly_get_image(assembly);

    // The unknown name is harmless until called; the registered ones work before and after it.
    EXPECT_EQ(InvokeProbe(image, "CallRegistered"), 1);
    EXPECT_EQ(InvokeProbe(image, "CallUnregistered"), 1);
    EXPECT_EQ(InvokeProbe(image, "CallExportedButUnregistered"), 1);
    // Repeated after two failed lookups to show that an entry point exception does not disturb the
    // registered names.
    EXPECT_EQ(InvokeProbe(image, "CallRegistered"), 1);

    storekit::PaymentQueue::defaultQueue().configure(storekit::StoreScript());
    SimulatedWindow window(SimulatedRect{0.0f, 0.0f, 480.0f, 320.0f});
    auto controller = std::make_unique<SimulatedViewController>();
    auto view = std::make_unique<SimulatedView>(SimulatedRect{0.0f, 0.0f, 480.0f, 320.0f});
    // The controller keeps a plain pointer while the window takes ownership of the view below, so
    // the pointer has to be taken before the move.
    controller->view = view.get();
    window.AddSubview(std::move(view));
    window.SetRootViewController(std::move(controller));
    SetKeyWindow(&window);
    EXPECT_EQ(InvokeProbe(image, "CallAllNine"), 1);
    // The banner object exists once _InitAdMob has run, so this is checked before it is used. The
    // unit id must arrive without its closing zero, and the banner must be visible because the
    // probe hides it first and shows it afterwards.
    ASSERT_NE(GetTovakAdMob(), nullptr);
    ads::BannerView* banner = GetTovakAdMob()->banner();
    EXPECT_EQ(banner->adUnitID, "tovak-banner");
    EXPECT_FALSE(banner->hidden);
    // The portrait flag arrives: true exchanges the sides, false does not.
    EXPECT_EQ(banner->GetFrame().y, 430.0f);
    EXPECT_EQ(InvokeProbe(image, "ResizeLandscape"), 1);
    // The numbers fit a banner of 320 by 50 placed at the far edges of the 480 by 320 view: 480 -
    // 320 = 160 and 320 - 50 = 270. With the sides exchanged for portrait, the earlier check gave
    // 480 - 50 = 430.
    EXPECT_EQ(banner->GetFrame().x, 160.0f);
    EXPECT_EQ(banner->GetFrame().y, 270.0f);
    // The banner object and the key window pointer are global while the window is local to this
    // test, so both are cleared before the window is destroyed.
    DestroyTovakAdMobForTests();
    SetKeyWindow(nullptr);
}
} // namespace

/*
 * Checks MonoManager from the outside: which assemblies a reload loads and what it logs, how
 * engine class IDs and managed classes map to each other, how script assets are found, and what
 * layout the manager serializes. The reload and script tests compile small C# sources, install
 * them in a player's managed folder, reload, and then query the manager the fixture hands out. The
 * serialization test needs none of that and creates the manager through the object factory alone.
 * Each test body runs in a fresh process, because the runtime and the registered manager are
 * process-wide state that one test would otherwise leave behind for the next.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

namespace
{
// Which() returns 2 here and 1 in the scripts' Probe, so the two classes can be told apart. This
// one has its own assembly so that it can be listed at index 4, ahead of the scripts at index 5. A
// lookup that simply took the first image with a Probe would therefore return this class, and the
// namespace check would fail.
const char* const kEditorProbeSource = R"(
namespace TovakEditor { public class Probe { public static int Which() { return 2; } } }
)";

// A script assembly: a class in the global namespace, an engine-named class that a registered
// engine class (TextAsset, 49) maps to, a script class below it, and a Probe of the engine namespace.
const char* const kScriptsSource = R"(
public class FixtureScript : TovakEngine.Object {}
namespace TovakEngine { public class TextAsset : Object {} public class Probe { public static int Which() { return 1; } } }
namespace Game { public class Notes : TovakEngine.TextAsset {} }
)";

// Content for a file that exists but that Mono cannot open as an assembly. Because the file is
// there, the availability mask sets its bit, and the failure shows only when the reload tries to
// load it. That separates the broken case from the absent one, whose bit is already clear.
std::string Garbage()
{
    return "this is not an assembly";
}

// Index 1 is never loaded, an absent file at index >= 2 is not requested, a broken one fails.
TEST(MonoManagerReload, PrintsItsLinesAndLoadsWhatTheMaskAsks)
{
    // Scripts.dll is also installed as Placeholder.dll, so index 1 has a valid file on disk; its
    // clear bit comes from the index, not from a missing file. With the six names below the mask
    // is 1, 0, 0, 1, 1, 1. Broken.dll at index 3 makes the whole reload return
    // kReloadAssemblyFailed, yet images[5] is still set, so one failure does not stop later
    // assemblies from loading. The image list keeps all six slots, with null for those not loaded,
    // so that an index in the name list is also the index of the image.
    EXPECT_IN_FRESH_PROCESS({
        const std::string editor = ManagedFixture::Compile("EditorProbe", kEditorProbeSource);
        const std::string scripts = ManagedFixture::Compile("Scripts", kScriptsSource);
        ASSERT_FALSE(editor.empty());
        ASSERT_FALSE(scripts.empty());

        ManagedFixture::PlayerScripting player;
        ASSERT_TRUE(player.Started());
        player.InstallEngine();
        player.Install(scripts, "Placeholder.dll");
        TestTempFolder scratch;
        player.Install(scratch.WriteFile("broken", Garbage()), "Broken.dll");
        player.Install(editor, "EditorProbe.dll");
        player.Install(scripts, "Scripts.dll");
        MonoManager& manager = player.Manager();
        manager.SetAssemblyNames(
            {"TovakEngine.dll", "Placeholder.dll", "Absent.dll", "Broken.dll", "EditorProbe.dll", "Scripts.dll"});

        BitArray mask;
        manager.GetAvailableAssemblyMask(mask);
        ASSERT_EQ(mask.Count(), 6u);
        const bool expected[] = {true, false, false, true, true, true};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(mask.Test(i), expected[i]) << i;

        LogCapture log;
        EXPECT_EQ(manager.ReloadAssembly(mask), MonoManager::kReloadAssemblyFailed);
        const std::string console = log.Console();
        EXPECT_EQ(console.rfind("Begin MonoManager ReloadAssembly\n", 0), 0u) << console;
        EXPECT_NE(console.find("Loading " + player.ManagedPath("TovakEngine.dll") + " into Tovak Child Domain\n"),
                  std::string::npos)
            << console;
        EXPECT_NE(console.find("Failed loading assembly Managed/Broken.dll\n"), std::string::npos) << console;
        EXPECT_EQ(console.find("Placeholder"), std::string::npos) << console;
        EXPECT_EQ(console.find("Absent"), std::string::npos) << console;
        EXPECT_NE(console.find("- Completed reload, in "), std::string::npos) << console;
        EXPECT_EQ(log.Count("Loading script assembly \"Managed/Broken.dll\" failed!"), 1u);
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(entry.message.find("Absent"), std::string::npos) << entry.message;

        const std::vector<MonoImage*>& images = manager.GetImages();
        ASSERT_EQ(images.size(), 6u);
        EXPECT_NE(images[0], nullptr);
        EXPECT_EQ(images[1], nullptr);
        EXPECT_EQ(images[3], nullptr);
        EXPECT_NE(images[5], nullptr);
        EXPECT_EQ(manager.GetAssemblyIndexFromImage(images[5]), 5);
        EXPECT_EQ(manager.GetAssemblyIndexFromAssemblyName("Scripts.dll"), 5);
        EXPECT_EQ(manager.GetAssemblyIndexFromAssemblyName("scripts.dll"), -1);
        EXPECT_EQ(GetMonoManagerPtr(), &manager);

        // Script classes by listed file name, or by the display name of a loaded assembly.
        EXPECT_NE(manager.GetScriptClass("FixtureScript", "", "Scripts.dll"), nullptr);
        EXPECT_EQ(manager.GetScriptClass("FixtureScript", "", "Placeholder.dll"), nullptr);
        EXPECT_NE(
            manager.GetScriptClass("Notes", "Game", "Scripts, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
            nullptr);
        EXPECT_EQ(manager.GetScriptClass("Notes", "Game", "NotLoaded, Version=0.0.0.0"), nullptr);

        // The engine namespace wins over the editor one even from a later image.
        MonoMethod* which = FindStaticMethodInEngineNamespaces("Probe", "Which");
        ASSERT_NE(which, nullptr);
        EXPECT_STREQ(mono_class_get_namespace(mono_method_get_class(which)), "TovakEngine");
        EXPECT_EQ(FindStaticMethodInEngineNamespaces("Probe", "Missing"), nullptr);

        log.Clear();
        EXPECT_NE(manager.FindEngineClassByName("Object"), nullptr);
        // The field attributes scripts put on stored fields come with the engine assembly.
        EXPECT_NE(manager.FindEngineClassByName("SerializeField"), nullptr);
        EXPECT_NE(manager.FindEngineClassByName("HideInInspector"), nullptr);
        EXPECT_EQ(manager.FindEngineClassByName("NoSuchClass", true), nullptr);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(manager.FindEngineClassByName("NoSuchClass"), nullptr);
        EXPECT_EQ(manager.FindEngineMethod("Object", "NoSuchMethod"), nullptr);
        EXPECT_EQ(manager.FindEngineMethodQuiet("NoSuchClass", "X"), nullptr);
        EXPECT_EQ(log.Count("Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!"),
                  1u);
        EXPECT_EQ(log.Count("Mono Class Object and method NoSuchMethod couldn't be found! This might lead to random "
                            "crashes later on!"),
                  1u);
        EXPECT_EQ(log.Count(), 2u);

        // A second reload is reported and performed.
        log.Clear();
        EXPECT_EQ(manager.ReloadAssembly(mask), MonoManager::kReloadAssemblyFailed);
        EXPECT_EQ(log.Count("Reload Assembly may not be called multiple times in the player"), 1u);
        EXPECT_EQ(log.CountInConsole("Begin MonoManager ReloadAssembly\n"), 1);
    });
}

// Covers both directions of the class mapping. From an ID, the lookup climbs the native bases
// until one has a managed class; from a managed class, it climbs the managed parents until one
// belongs to a registered engine class. For example, Game.Notes has no ID, its parent TextAsset
// has, so the answer is TextAsset's ID. FixtureScript climbs to Object and gives 0, while the
// string class never meets an engine class and gives -1. IDs outside the table, such as -1 and
// 100000, give null.
TEST(MonoManagerReload, ClassTablesWalkToTheNearestManagedClass)
{
    // The log capture is created before the load, since the checks on quiet optional classes look
    // for messages written while the common classes are being filled in. The projectFolder field
    // is read through the vtable of the current domain, because Mono keeps static fields per
    // domain. Deleting TovakEngine.dll has to stay the last step: the reload after it leaves the
    // manager with no engine image, so every class lookup from then on returns null. The asset
    // itself is native and outlives that reload, which is why its wrapper link can still be
    // checked afterwards.
    EXPECT_IN_FRESH_PROCESS({
        ManagedFixture::PlayerScripting player;
        LogCapture log;
        ASSERT_TRUE(player.LoadEngineAndScripts("Scripts", kScriptsSource));
        MonoManager& manager = player.Manager();

        MonoClass* managedObject = manager.FindEngineClassByName("Object");
        MonoClass* textAsset = manager.FindClassInImages("TextAsset", "TovakEngine");
        ASSERT_NE(textAsset, nullptr);
        EXPECT_EQ(manager.GetClassForClassID(0), managedObject);
        // No managed class of its own or of a base up to Object: the managed Object.
        EXPECT_EQ(manager.GetClassForClassID(MonoManager::GetClassIDStatic()), managedObject);
        EXPECT_EQ(manager.GetClassForClassID(TextAsset::GetClassIDStatic()), textAsset);
        // A script asset has no managed class of its name: its base's.
        EXPECT_EQ(manager.GetClassForClassID(MonoScript::GetClassIDStatic()), textAsset);
        EXPECT_EQ(manager.GetClassForClassID(-1), nullptr);
        EXPECT_EQ(manager.GetClassForClassID(100000), nullptr);
        EXPECT_EQ(GetScriptingClassForClassID(TextAsset::GetClassIDStatic()), textAsset);

        EXPECT_EQ(ScriptingClassToClassID(textAsset), TextAsset::GetClassIDStatic());
        EXPECT_EQ(ScriptingClassToClassID(manager.GetScriptClass("Notes", "Game", "Scripts.dll")),
                  TextAsset::GetClassIDStatic());
        EXPECT_EQ(ScriptingClassToClassID(manager.GetScriptClass("FixtureScript", "", "Scripts.dll")), 0);
        EXPECT_EQ(ScriptingClassToClassID(mono_get_string_class()), -1);

        // The record holds what the engine assembly has; the corlib entries are always there.
        const CommonScriptingClasses& common = manager.GetCommonClasses();
        EXPECT_EQ(common.object, managedObject);
        EXPECT_EQ(common.int32, mono_get_int32_class());
        EXPECT_EQ(common.floatSingleArray, mono_array_class_get(mono_get_single_class(), 1));
        EXPECT_NE(common.postprocessStacktrace, nullptr);
        // The managed stack-trace utility got the data folder with a trailing slash.
        MonoClass* utility = manager.FindEngineClassByName("StackTraceUtility");
        MonoString* folder = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), utility),
                                    mono_class_get_field_from_name(utility, "projectFolder"), &folder);
        EXPECT_EQ(ScriptingStringToStdString(folder), player.DataFolder() + "/");
        EXPECT_EQ(GetCommonScriptingClassesPtr(), &common);
        // Optional entries are quiet.
        EXPECT_EQ(log.Count("Mono Class RaycastHit couldn't be found! This might lead to random crashes later on!"),
                  0u);
        EXPECT_EQ(log.Count("Mono Class GameCenterPlatform couldn't be found! This might lead to random crashes later "
                            "on!"),
                  0u);
        // The coroutine dispatcher of the engine assembly is there.
        EXPECT_NE(common.invokeMember, nullptr);
        EXPECT_NE(common.invokeStatic, nullptr);
        for (const char* method : {"InvokeMember", "InvokeStatic"})
            EXPECT_EQ(log.Count(std::string("Mono Class SetupCoroutine and method ") + method +
                                " couldn't be found! This might lead to random crashes later on!"),
                      0u);

        // Wrappers come from the vtable table: one per object, of the class table's class.
        Object* asset = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        MonoObject* wrapper = ToMonoObject(GetOrCreateScriptingWrapper(asset));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(mono_object_get_class(wrapper), textAsset);
        EXPECT_EQ(ToMonoObject(GetOrCreateScriptingWrapper(asset)), wrapper);
        EXPECT_EQ(GetScriptingWrapperInstanceID(wrapper), asset->GetInstanceID());
        EXPECT_EQ(ScriptingObjectToObject(wrapper), asset);
        EXPECT_EQ(GetScriptingWrapperForInstanceID(asset->GetInstanceID()), wrapper);

        // The missing engine assembly resets the manager: nothing is found afterwards.
        std::filesystem::remove(player.ManagedPath("TovakEngine.dll"));
        log.Clear();
        EXPECT_EQ(player.ReloadAvailable(), MonoManager::kReloadEngineAssemblyMissing);
        EXPECT_EQ(log.Count("Loading script assembly \"Managed/TovakEngine.dll\" failed!"), 1u);
        EXPECT_EQ(manager.GetEngineImage(), nullptr);
        EXPECT_EQ(manager.FindEngineClassByName("Object", true), nullptr);
        EXPECT_EQ(manager.GetClassForClassID(0), nullptr);
        EXPECT_EQ(GetScriptingClassForClassID(TextAsset::GetClassIDStatic()), nullptr);
        EXPECT_EQ(NewScriptingObjectForClassID(TextAsset::GetClassIDStatic()), nullptr);
        EXPECT_EQ(manager.GetCommonClasses().object, nullptr);
        // The old wrapper was detached by the reload, and no new one can be made.
        EXPECT_EQ(asset->GetScriptingWrapper(), nullptr);
        EXPECT_EQ(GetScriptingWrapperCachedPtr(wrapper), nullptr);
        EXPECT_EQ(GetOrCreateScriptingWrapper(asset), nullptr);
    });
}

TEST(MonoManagerReload, ScriptCacheFindsScriptsAndDropsDestroyedOnes)
{
    // The first script is destroyed halfway, and its pointer must not be used after that. The set
    // is counted only after a lookup that finds nothing, so the drop from 2 to 1 is checked once
    // the cache has been searched past the destroyed entry. The last part asks for the class of
    // Game.Notes again, and FindByClass can return the new script only because the first one is
    // gone. That script is found without a Register call in the test, and its assembly name is the
    // display name starting with "Scripts, Version=" instead of the file name "Scripts.dll".
    EXPECT_IN_FRESH_PROCESS({
        ManagedFixture::PlayerScripting player;
        ASSERT_TRUE(player.LoadEngineAndScripts("Scripts", kScriptsSource));
        MonoManager& manager = player.Manager();

        auto makeScript = [](const char* className, const char* nameSpace)
        {
            // The factory returns a plain Object pointer; the static cast is valid because the ID
            // passed in is MonoScript's own.
            auto* script = static_cast<MonoScript*>(
                CreateObjectOfClass(MonoScript::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
            // All three names are set before Rebuild, since together they identify the managed
            // class that GetClass is expected to return afterwards. Register comes last, so the
            // cache receives a script whose names and class are already settled.
            script->SetClassName(className);
            script->SetNameSpace(nameSpace);
            script->SetAssemblyName("Scripts.dll");
            script->Rebuild();
            MonoScriptCache::Register(*script);
            return script;
        };
        MonoScript* first = makeScript("Notes", "Game");
        MonoScript* second = makeScript("FixtureScript", "");
        EXPECT_NE(first->GetClass(), nullptr);
        EXPECT_EQ(first->GetScriptFullClassName(), "Game.Notes");
        EXPECT_EQ(second->GetScriptFullClassName(), "FixtureScript");

        EXPECT_EQ(MonoScriptCache::FindByClassName("FixtureScript"), second);
        EXPECT_EQ(MonoScriptCache::FindByClass(first->GetClass()), first);
        EXPECT_EQ(MonoScriptCache::FindByFullName("Notes", "Game", "Scripts.dll"), first);
        EXPECT_EQ(MonoScriptCache::FindByFullName("Notes", "", "Scripts.dll"), nullptr);
        EXPECT_EQ(manager.GetScripts().size(), 2u);

        DestroySingleObject(first);
        EXPECT_EQ(MonoScriptCache::FindByClassName("NoSuchScript"), nullptr);
        EXPECT_EQ(manager.GetScripts().size(), 1u);
        EXPECT_EQ(MonoScriptCache::FindByClassName("FixtureScript"), second);

        // A script made for a class without asset finds its class again by display name.
        MonoScript* made = CreateMonoScriptFromClass(manager.GetScriptClass("Notes", "Game", "Scripts.dll"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetPropertiesHash(), 0u);
        EXPECT_EQ(made->GetAssemblyName().rfind("Scripts, Version=", 0), 0u) << made->GetAssemblyName();
        EXPECT_NE(made->GetClass(), nullptr);
        EXPECT_EQ(MonoScriptCache::FindByClass(made->GetClass()), made);
    });
}

// Guards the serialized layout of the manager: the names, types and order of its fields and its
// version number. Data is written and read in this order, so swapping the two fields or adding a
// third changes the layout and has to fail here.
TEST(MonoManagerSerialization, TypeTreeHasTheSetOfScriptsThenTheAssemblyNames)
{
    // Classes must be registered and initialized before the factory can create an object from a
    // class ID. The test never puts the manager into the context itself, so the first context
    // check shows that creation does it, and the last one shows that destruction clears the slot
    // again. In the tree, a set holds a single Array node with two children; the second one
    // describes the element, hence the std::next before comparing with PPtr<MonoScript>.
    EXPECT_IN_FRESH_PROCESS({
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object* manager = CreateObjectOfClass(MonoManager::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(GetManagerFromContext(kMonoManager), manager);
        TypeTree tree;
        TypeTreeTransfer transfer(tree, 0, manager, static_cast<int>(sizeof(MonoManager)));
        manager->TransferTypeTree(transfer);
        EXPECT_EQ(tree.m_Type, "MonoManager");
        EXPECT_EQ(tree.m_Version, 2);
        ASSERT_EQ(tree.m_Children.size(), 2u);
        auto it = tree.m_Children.begin();
        EXPECT_EQ(it->m_Name, "m_Scripts");
        EXPECT_EQ(it->m_Type, "set");
        ASSERT_EQ(it->m_Children.size(), 1u);
        const TypeTree& array = *it->m_Children.begin();
        EXPECT_EQ(array.m_Type, "Array");
        ASSERT_EQ(array.m_Children.size(), 2u);
        EXPECT_EQ(std::next(array.m_Children.begin())->m_Type, "PPtr<MonoScript>");
        ++it;
        EXPECT_EQ(it->m_Name, "m_AssemblyNames");
        EXPECT_EQ(it->m_Type, "vector");
        DestroySingleObject(manager);
        EXPECT_EQ(GetManagerFromContext(kMonoManager), nullptr);
    });
}
} // namespace

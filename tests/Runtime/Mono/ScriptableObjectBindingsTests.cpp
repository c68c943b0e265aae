// Script objects made through the ScriptableObject internal calls, against a compiled script
// assembly that derives from the engine assembly's own ScriptableObject, in a fresh process.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/ManagedPins.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

namespace
{
// Settings appends to a static trace from its messages, and Take hands the text over and clears
// it, so each read covers what ran since the last one. The Make and MadeWithNew methods exist
// because the tests need `new` to run inside managed code, where the constructor path starts.
// Walker derives from MonoBehaviour and Blueprint is abstract, so each gives a class that exists
// in the assembly but must be refused by CreateInstance.
const char* const kScripts = R"(
using TovakEngine;
public class Settings : ScriptableObject
{
    public static string trace = "";
    public int value = 5;
    void OnEnable() { trace += "OnEnable;"; }
    void Awake() { trace += "Awake;"; }
    public static Settings MadeWithNew() { return new Settings(); }
    public static Settings Generic() { return ScriptableObject.CreateInstance<Settings>(); }
    public static string Take() { string taken = trace; trace = ""; return taken; }
}
namespace Game
{
    public class Tuned : ScriptableObject { public static Tuned Make() { return new Tuned(); } }
}
public class Unscripted : ScriptableObject { public static Unscripted Make() { return new Unscripted(); } }
public abstract class Blueprint : ScriptableObject {}
public class Walker : MonoBehaviour {}
)";

// Load must succeed before the other methods are used, since they look classes up through the
// image and player it fills in. It also sets up process-wide state such as the message identifiers
// and managers, which is why each test builds its instance inside a fresh process.
class ScriptObjects
{
public:
    // Gives false when the assemblies do not load or a script object cannot be made, so a test can
    // stop with ASSERT_TRUE before it touches a missing class.
    bool Load()
    {
        if (!m_Player.LoadEngineAndScripts("ScriptObjectScripts", kScripts))
            return false;
        // Class() searches this one image, so the index has to point at the assembly compiled from
        // kScripts and not at the engine's, which Engine() reaches separately.
        m_Image = m_Player.Manager().GetImages()[2];
        GetMessageHandler().InitializeMessageIdentifiers();
        InitializeMonoBehaviourClass();
        InitializeMessageHandlers();
        CreateBehaviourManagers();
        SetManagerInContext(kDelayedCallManager,
                            static_cast<DelayedCallManager*>(CreateObjectOfClass(
                                DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        // Unscripted and Blueprint are left out on purpose. Unscripted then takes the "no script
        // with that name" path although its class exists, while Walker has a script and so fails
        // later, on its base class. Adding Unscripted here would change the messages the first two
        // tests count.
        for (const auto& [nameSpace, name] :
             std::vector<std::pair<const char*, const char*>>{{"", "Settings"}, {"Game", "Tuned"}, {"", "Walker"}})
            if (CreateMonoScriptFromClass(Class(nameSpace, name)) == nullptr)
                return false;
        return m_Image != nullptr;
    }

    // Takes an empty namespace for the global classes. A name the image lacks gives null, which
    // TypeOf turns into a null Type.
    MonoClass* Class(const char* nameSpace, const char* name) const
    {
        return mono_class_from_name(m_Image, nameSpace, name);
    }
    MonoClass* Engine(const char* name)
    {
        return mono_class_from_name(m_Player.Manager().GetEngineImage(), "TovakEngine", name);
    }
    // A null class becomes a null System.Type reference and not an error, which is how
    // CreateByType(nullptr) reaches the "type was null" message.
    MonoReflectionType* TypeOf(MonoClass* klass) const
    {
        return klass != nullptr ? mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)) : nullptr;
    }

    // A static method of a class; raised gets the exception's class name.
    MonoObject* CallStatic(MonoClass* klass, const char* name, std::vector<void*> arguments,
                           std::string* raised = nullptr)
    {
        // The lookup goes by name and argument count alone, so it cannot choose between overloads
        // of equal length. CreateInstance(string) and CreateInstance(System.Type) both take one
        // argument, which is why CreateByType searches by full signature instead.
        MonoMethod* method =
            mono_class_get_method_from_name(klass, name, static_cast<int>(arguments.size()));
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        // Handing mono a place for the exception makes a managed throw come back as a value here,
        // so the caller's expectations can report it.
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments.empty() ? nullptr : arguments.data(),
                                                 &exception);
        // A caller that passes raised takes over the check and gets an empty string when nothing
        // was thrown. Without it, an exception fails the test at once under the method's name.
        if (raised != nullptr)
            *raised = exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "";
        else
            EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
    // Relies on the name and count lookup in CallStatic finding the string overload, as the
    // argument is a managed string passed as an object reference.
    MonoObject* CreateByName(const char* name)
    {
        return CallStatic(Engine("ScriptableObject"), "CreateInstance",
                          {reinterpret_cast<void*>(CreateScriptingString(name))});
    }
    // Finds the overload by its written signature, then invokes it with a managed Type. A refused
    // creation comes back as null with a logged message, so any exception here is a test failure.
    MonoObject* CreateByType(MonoClass* klass)
    {
        MonoMethod* method = nullptr;
        // The lookup loads classes under the runtime's locks without leaving the GC-safe state.
        if (MonoGCUnsafeRegion region;
            MonoMethodDesc* desc = mono_method_desc_new("TovakEngine.ScriptableObject:CreateInstance(System.Type)", true))
        {
            // The description serves the search alone and can be freed straight after it. The
            // method found belongs to its class and stays valid for the invoke below.
            method = mono_method_desc_search_in_class(desc, Engine("ScriptableObject"));
            mono_method_desc_free(desc);
        }
        EXPECT_NE(method, nullptr);
        void* arguments[] = {TypeOf(klass)};
        MonoObject* exception = nullptr;
        // The invoke is skipped when the lookup failed, so a changed signature shows up as a
        // failed expectation and a null result instead of a crash.
        MonoObject* result = method != nullptr ? mono_runtime_invoke(method, nullptr, arguments, &exception) : nullptr;
        EXPECT_EQ(exception, nullptr);
        return result;
    }
    // Reading the trace also empties it. After one creation it gives "OnEnable;Awake;", and two
    // more creations give that pair twice, not three times. The "<null>" text keeps a missing
    // string apart from an empty trace.
    std::string Trace()
    {
        MonoObject* text = CallStatic(Class("", "Settings"), "Take", {});
        return text != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(text)) : "<null>";
    }

private:
    ManagedFixture::PlayerScripting m_Player;
    // Null until Load fills it. The pointer is borrowed from the loaded assembly, so nothing here
    // frees it.
    MonoImage* m_Image = nullptr;
};

MonoBehaviour* NativeOf(MonoObject* instance)
{
    return ScriptingObjectToObject<MonoBehaviour>(instance);
}

// Mono copies the field's raw bytes into the local, so the name must belong to an existing 32-bit
// integer field of the object's class.
int IntField(MonoObject* object, const char* name)
{
    int value = 0;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}
} // namespace

// Successes come first because log counts add up: the log must still be empty before the refusals
// begin. Those then give one entry for Missing, two for Walker (by name and by type), one for the
// null type and one for Unscripted, five in total, so the last count also catches any extra
// message.
TEST(ScriptableObjectBindings, CreateInstanceByNameAndTypeWithItsFailureTexts)
{
    // The capture starts after Load, so messages from set-up do not enter the counts. The static
    // trace also starts empty in the new process, which the first exact comparison depends on.
    EXPECT_IN_FRESH_PROCESS({
        ScriptObjects scripts;
        ASSERT_TRUE(scripts.Load());
        LogCapture log;

        MonoObject* byName = scripts.CreateByName("Settings");
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(mono_object_get_class(byName), scripts.Class("", "Settings"));
        EXPECT_EQ(log.Count(), 0u);
        for (const auto& entry : log.Entries())
            ADD_FAILURE() << entry.message;
        MonoBehaviour* native = NativeOf(byName);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetGameObject(), nullptr);
        EXPECT_EQ(native->GetInstance(), byName);
        EXPECT_EQ(IntField(byName, "value"), 5);
        EXPECT_EQ(scripts.Trace(), "OnEnable;Awake;");

        MonoObject* byType = scripts.CreateByType(scripts.Class("", "Settings"));
        ASSERT_NE(NativeOf(byType), nullptr);
        EXPECT_NE(NativeOf(byType), native);
        MonoObject* generic = scripts.CallStatic(scripts.Class("", "Settings"), "Generic", {});
        EXPECT_NE(NativeOf(generic), nullptr);
        EXPECT_EQ(scripts.Trace(), "OnEnable;Awake;OnEnable;Awake;");
        EXPECT_EQ(log.Count(), 0u);

        EXPECT_EQ(scripts.CreateByName("Missing"), nullptr);
        EXPECT_EQ(scripts.CreateByName("Walker"), nullptr);
        EXPECT_EQ(scripts.CreateByType(nullptr), nullptr);
        EXPECT_EQ(scripts.CreateByType(scripts.Class("", "Walker")), nullptr);
        EXPECT_EQ(scripts.CreateByType(scripts.Class("", "Unscripted")), nullptr);
        EXPECT_EQ(log.Count("Instance of Missing couldn't be created because there is no script with that name."), 1u);
        EXPECT_EQ(log.Count("Instance of Walker couldn't be created. The the script class needs to derive from "
                            "ScriptableObject."),
                  2u);
        EXPECT_EQ(log.Count("Instance couldn't be created because type was null."), 1u);
        EXPECT_EQ(log.Count("Instance of Unscripted couldn't be created because there is no script with that name."),
                  1u);
        EXPECT_EQ(log.Count(), 5u);
    });
}

// Constructing with `new` still runs OnEnable and Awake and links both sides, but logs a warning
// that names the class in full first and by its short name second, as in "Game.Tuned" and "new
// Tuned". The log is cleared between the parts so each total stands for one construction.
// Unscripted logs two entries, of which one text is checked by name.
TEST(ScriptableObjectBindings, NewWarnsOnceAndStillGivesAWorkingObject)
{
    // The pin keeps the managed object usable through the later calls, including the one after its
    // native side is destroyed. The exception variable is set back to null before the orphan's
    // call, so the last check cannot pass on the exception left by the destroyed object.
    EXPECT_IN_FRESH_PROCESS({
        ScriptObjects scripts;
        ASSERT_TRUE(scripts.Load());
        LogCapture log;

        // Called again after its native side is destroyed.
        ManagedPins pins;
        MonoObject* made = pins.Hold(scripts.CallStatic(scripts.Class("", "Settings"), "MadeWithNew", {}));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(log.Count("Settings must be instantiated using the ScriptableObject.CreateInstance method instead "
                            "of new Settings."),
                  1u);
        EXPECT_EQ(log.Count(), 1u);
        MonoBehaviour* native = NativeOf(made);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetInstance(), made);
        EXPECT_EQ(IntField(made, "value"), 5);
        EXPECT_EQ(scripts.Trace(), "OnEnable;Awake;");

        log.Clear();
        scripts.CallStatic(scripts.Class("Game", "Tuned"), "Make", {});
        EXPECT_EQ(log.Count("Game.Tuned must be instantiated using the ScriptableObject.CreateInstance method "
                            "instead of new Tuned."),
                  1u);
        EXPECT_EQ(log.Count(), 1u);

        // Without a script the managed object stays without a native side.
        log.Clear();
        MonoObject* orphan = scripts.CallStatic(scripts.Class("", "Unscripted"), "Make", {});
        ASSERT_NE(orphan, nullptr);
        EXPECT_EQ(GetScriptingWrapperInstanceID(orphan), 0);
        EXPECT_EQ(log.Count("Instance of Unscripted couldn't be created because there is no script with that name."),
                  1u);
        EXPECT_EQ(log.Count(), 2u);

        // SetDirty changes nothing on a live object and raises on a destroyed one.
        MonoMethod* setDirty = mono_class_get_method_from_name(scripts.Engine("ScriptableObject"), "SetDirty", 0);
        ASSERT_NE(setDirty, nullptr);
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setDirty, made, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        DestroySingleObject(native);
        mono_runtime_invoke(setDirty, made, nullptr, &exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
        exception = nullptr;
        mono_runtime_invoke(setDirty, orphan, nullptr, &exception);
        EXPECT_NE(exception, nullptr);
    });
}

// Scripts the runtime cannot instantiate: an asset naming a class its assembly lacks (kind 4)
// and an abstract class (kind 5) are refused as not deriving from ScriptableObject, and nothing
// native is made. The "All script needs to successfully compile first!" refusal needs a
// script-object script without a class; MonoScript::Init sets the script-object kind only
// together with its class, so no script on this host reaches it.
TEST(ScriptableObjectBindings, ScriptsWithoutAUsableClassGiveNoInstance)
{
    // The ghost is initialised from Settings to take over its assembly details and renamed before
    // AfterLoad, so the class lookup there fails. Blueprint gets its script here because Load
    // makes none for it. The object count is taken after this set-up and again after the three
    // refusals, so a native object left by a refused creation would show as a larger number.
    EXPECT_IN_FRESH_PROCESS({
        ScriptObjects scripts;
        ASSERT_TRUE(scripts.Load());
        MonoClass* blueprint = scripts.Class("", "Blueprint");
        ASSERT_NE(blueprint, nullptr);
        MonoScript* abstractScript = CreateMonoScriptFromClass(blueprint);
        ASSERT_NE(abstractScript, nullptr);
        EXPECT_EQ(abstractScript->GetScriptType(), MonoScript::kScriptTypeClassIsAbstract);
        // Left behind by a class that was renamed: same assembly, no such class in it.
        auto* ghost = static_cast<MonoScript*>(
            CreateObjectOfClass(MonoScript::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
        ASSERT_NE(ghost, nullptr);
        ghost->ResetDefaults();
        ghost->InitFromClass(scripts.Class("", "Settings"));
        ghost->SetClassName("Ghost");
        MonoScriptCache::Register(*ghost);
        ghost->AfterLoad(4);
        EXPECT_EQ(ghost->GetScriptType(), MonoScript::kScriptTypeClassNotFound);
        EXPECT_EQ(ghost->GetClass(), nullptr);

        std::vector<Object*> before;
        Object::FindAllDerivedObjectPointers(MonoBehaviour::GetClassIDStatic(), &before, false);
        LogCapture log;
        EXPECT_EQ(scripts.CreateByName("Ghost"), nullptr);
        EXPECT_EQ(scripts.CreateByName("Blueprint"), nullptr);
        EXPECT_EQ(scripts.CreateByType(blueprint), nullptr);
        EXPECT_EQ(log.Count("Instance of Ghost couldn't be created. The the script class needs to derive from "
                            "ScriptableObject."),
                  1u);
        EXPECT_EQ(log.Count("Instance of Blueprint couldn't be created. The the script class needs to derive from "
                            "ScriptableObject."),
                  2u);
        EXPECT_EQ(log.Count(), 3u);
        std::vector<Object*> after;
        Object::FindAllDerivedObjectPointers(MonoBehaviour::GetClassIDStatic(), &after, false);
        EXPECT_EQ(after.size(), before.size());
    });
}

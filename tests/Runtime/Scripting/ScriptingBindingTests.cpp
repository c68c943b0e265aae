/*
 * Tests the native side of the script boundary: calling managed methods, pairing engine objects
 * with managed wrappers, and reading managed strings, arrays and native pointers. A Bindings
 * object loads the engine and a small script source, then hands out classes, instances and field
 * values read straight through the runtime. Several tests set a quick inline read against the
 * runtime's call or a full check and require the same answer, also for null and released input.
 * Failed calls are judged by their null result together with the captured log. Each test runs its
 * body in a fresh process, after checking that the scripts loaded.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Scripting/TextAsset.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

namespace
{
// Scripts whose methods the engine calls by name, some through the engine's managed dispatcher.
const char* const kBindingSource = R"(
using System;
namespace Game {
  public class Receiver {
    public float received;
    public static float staticReceived;
    public void TakeFloat(float v) { received = v; }
    public static void TakeFloatStatic(float v) { staticReceived = v; }
    public void TakeTwo(int a, int b) {}
    public int Answer() { return 42; }
    public void Throws() { throw new InvalidOperationException("boom"); }
  }
  public class Derived : Receiver {}
  public class NativeRecord {
    public IntPtr native;
    public bool constructed;
    public NativeRecord() { constructed = true; }
  }
}
)";

class Bindings
{
public:
    Bindings() : m_Ready(m_Player.LoadEngineAndScripts("Bindings", kBindingSource)) {}
    bool Ready() const { return m_Ready; }
    MonoClass* Class(const char* nameSpace, const char* name)
    {
        // The lookup takes the class name first and the namespace second, the reverse of this
        // method's parameters.
        return m_Player.Manager().FindClassInImages(name, nameSpace);
    }
    MonoObject* New(const char* name)
    {
        // Allocation alone leaves the fields zeroed and runs no constructor; the init call after
        // it runs the parameterless one.
        MonoObject* object = mono_object_new(mono_domain_get(), Class("Game", name));
        mono_runtime_object_init(object);
        return object;
    }
    // The runtime copies the field's raw bytes into value, so T must have the size of the managed
    // field: float for a C# float, bool for a C# bool, void* for an IntPtr.
    template <class T>
    T Field(MonoObject* object, const char* name)
    {
        T value{};
        mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
        return value;
    }
    template <class T>
    T StaticField(MonoClass* klass, const char* name)
    {
        T value{};
        // Static fields belong to a class within a domain, so the read goes through the vtable and
        // needs no instance.
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, name), &value);
        return value;
    }
private:
    // Declared before m_Ready, since members are initialised in this order and the constructor
    // computes m_Ready by calling into m_Player.
    ManagedFixture::PlayerScripting m_Player;
    bool m_Ready = false;
};

// The bytes of value are copied into a new managed object of klass, so T has to match that class
// in size. A managed bool, for example, is boxed from a uint8_t.
template <class T>
MonoObject* Box(MonoClass* klass, T value)
{
    return mono_value_box(mono_domain_get(), klass, &value);
}

// An argument of the exact parameter type and one that needs widening must both reach the method,
// and the stored field proves it: 2.5 arrives as given, while the ints 3 and 7 arrive as 3.0 and
// 7.0.
TEST(ScriptingInvocation, ArgumentsThatDoNotFitGoThroughTheManagedDispatcher)
{
    // The last argument of FindMethodByName chooses between static and instance methods, so asking
    // for TakeFloatStatic as an instance method finds nothing. The static call passes the class in
    // place of the instance. Answer is declared in Receiver but called on a Derived, which shows
    // that the search reaches base classes; its int result comes back boxed.
    EXPECT_IN_FRESH_PROCESS({
        Bindings bindings;
        ASSERT_TRUE(bindings.Ready());
        MonoObject* receiver = bindings.New("Receiver");
        MonoClass* receiverClass = bindings.Class("Game", "Receiver");
        MonoMethod* takeFloat = FindMethodByName(receiverClass, "TakeFloat", false);
        ASSERT_NE(takeFloat, nullptr);

        LogCapture log;
        ScriptingInvokeWithOptionalArgument(nullptr, receiver, takeFloat, Box(mono_get_single_class(), 2.5f), nullptr);
        EXPECT_EQ(bindings.Field<float>(receiver, "received"), 2.5f);

        // An int for a float parameter goes through the engine's dispatcher, which widens it.
        ScriptingInvokeWithOptionalArgument(nullptr, receiver, takeFloat, Box(mono_get_int32_class(), 3), nullptr);
        EXPECT_EQ(bindings.Field<float>(receiver, "received"), 3.0f);

        MonoMethod* takeStatic = FindMethodByName(receiverClass, "TakeFloatStatic", true);
        ASSERT_NE(takeStatic, nullptr);
        EXPECT_EQ(FindMethodByName(receiverClass, "TakeFloatStatic", false), nullptr);
        ScriptingInvokeWithOptionalArgument(receiverClass, nullptr, takeStatic, Box(mono_get_int32_class(), 7),
                                            nullptr);
        EXPECT_EQ(bindings.StaticField<float>(receiverClass, "staticReceived"), 7.0f);
        // The dispatcher was found, so no call failed for want of it.
        EXPECT_EQ(log.Count("Failed to call function because it was null"), 0u);

        // By name up the hierarchy, with the result handed back.
        MonoObject* derived = bindings.New("Derived");
        MonoObject* answer = CallMethodByNameOnInstance(derived, "Answer", nullptr, nullptr);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(*static_cast<int*>(mono_object_unbox(answer)), 42);
    });
}

// Each of the eight failing calls returns null and logs one entry, in call order, so expected[i]
// belongs to the i-th call. They cover a null method, instance or class, a wrong number of
// arguments and an unknown name.
TEST(ScriptingInvocation, FailedCallsLogTheirTextsAndYieldNull)
{
    // Entries 1 and 5 belong to the two calls that were given a context object, so they carry its
    // instance ID. TakeTwo is called with one argument and with none because the two cases have
    // different texts. The log is cleared before the throwing call, which leaves a single report
    // to examine.
    EXPECT_IN_FRESH_PROCESS({
        Bindings bindings;
        ASSERT_TRUE(bindings.Ready());
        MonoObject* receiver = bindings.New("Receiver");
        MonoClass* receiverClass = bindings.Class("Game", "Receiver");
        Object* context = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        MonoObject* one = Box(mono_get_int32_class(), 1);

        LogCapture log;
        EXPECT_EQ(ScriptingInvokeWithOptionalArgument(nullptr, receiver, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(ScriptingInvokeWithOptionalArgument(
                      nullptr, nullptr, FindMethodByName(receiverClass, "Answer", false), nullptr, context),
                  nullptr);
        MonoMethod* takeTwo = FindMethodByName(receiverClass, "TakeTwo", false);
        EXPECT_EQ(ScriptingInvokeWithOptionalArgument(nullptr, receiver, takeTwo, one, nullptr), nullptr);
        EXPECT_EQ(ScriptingInvokeWithOptionalArgument(nullptr, receiver, takeTwo, nullptr, nullptr), nullptr);
        EXPECT_EQ(ScriptingInvokeWithOptionalArgument(
                      nullptr, nullptr, FindMethodByName(receiverClass, "TakeFloatStatic", true), one, nullptr),
                  nullptr);
        EXPECT_EQ(CallMethodByNameOnInstance(nullptr, "Answer", nullptr, context), nullptr);
        EXPECT_EQ(CallStaticScriptingMethodByName("Receiver", "Nope", nullptr), nullptr);
        EXPECT_EQ(CallScriptingMethodInClass(receiverClass, "Nope", nullptr, nullptr), nullptr);

        const std::string expected[] = {
            "Failed to call function because it was null",
            "Failed to call function Answer because the instance was null",
            "Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 parameter but the "
            "function requires 2.",
            "Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with no parameters but the "
            "function requires 2.",
            "Failed to call function TakeFloatStatic because the class was null",
            "Failed to call function Answer because the instance was null",
            "Couldn't call method Nope because the method Nope couldn't be found.",
            "Couldn't call method Nope in class Receiver because it wasn't found.",
        };
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), std::size(expected));
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].message, expected[i]) << i;
        EXPECT_EQ(entries[1].objectInstanceID, context->GetInstanceID());
        EXPECT_EQ(entries[5].objectInstanceID, context->GetInstanceID());

        // A managed exception is caught, logged as one exception entry, and the call yields null.
        log.Clear();
        EXPECT_EQ(CallMethodByNameOnInstance(receiver, "Throws", nullptr, nullptr), nullptr);
        const std::vector<LogCapture::Report> reports = log.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].type, kLogTypeException);
        EXPECT_NE(reports[0].message.find("InvalidOperationException: boom"), std::string::npos) << reports[0].message;
    });
}

// A wrapper holds an instance ID and a cached native pointer, and an engine object keeps the first
// wrapper bound to it. Destroying the object clears the cached pointer; the managed object lives
// on, but converts to null and compares equal to null from either side.
TEST(ScriptingWrappers, OneWrapperPerObjectAndDestroyedObjectsCompareAsNull)
{
    // The wrapper late is turned away because first already has a, and its instance ID stays 0.
    // The wrapper unbound gets second's ID but no pointer, so conversion has to look the ID up,
    // and it equals b because both stand for the same object. After the destruction a still
    // differs from b, whose object is alive. The behaviour here was given no script, so asking for
    // its wrapper yields null and must not bind a plain one.
    EXPECT_IN_FRESH_PROCESS({
        Bindings bindings;
        ASSERT_TRUE(bindings.Ready());
        Object* first = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        Object* second = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        MonoObject* a = GetOrCreateScriptingWrapperOfType(first, nullptr);
        MonoObject* b = GetOrCreateScriptingWrapperOfType(second, nullptr);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(GetOrCreateScriptingWrapperOfType(first, nullptr), a);
        EXPECT_EQ(GetScriptingWrapperCachedPtr(a), first);
        EXPECT_EQ(ScriptingObjectToObject<TextAsset>(a), first);
        EXPECT_EQ(ScriptingObjectToObject<MonoManager>(a), nullptr);

        // Binding another object to an engine object that has one keeps the first.
        MonoObject* late = NewScriptingObjectForClassID(TextAsset::GetClassIDStatic());
        EXPECT_EQ(BindScriptingWrapper(late, *first), a);
        EXPECT_EQ(GetScriptingWrapperInstanceID(late), 0);

        // Without the cached pointer the instance ID still finds a live object.
        MonoObject* unbound = NewScriptingObjectForClassID(TextAsset::GetClassIDStatic());
        SetScriptingWrapperFields(unbound, second->GetInstanceID(), nullptr);
        EXPECT_EQ(ScriptingObjectToObject(unbound), second);

        EXPECT_TRUE(CompareScriptingObjects(a, a));
        EXPECT_TRUE(CompareScriptingObjects(b, unbound));
        EXPECT_FALSE(CompareScriptingObjects(a, b));
        EXPECT_FALSE(CompareScriptingObjects(a, nullptr));
        EXPECT_TRUE(CompareScriptingObjects(nullptr, nullptr));

        // Threads racing for one object's wrapper all get the one that was bound.
        Object* contested = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        MonoObject* seen[4] = {};
        std::vector<std::thread> threads;
        MonoDomain* domain = mono_domain_get();
        for (MonoObject*& slot : seen)
            threads.emplace_back([&slot, contested, domain] {
                // Runtime calls need the calling thread attached, so each worker enters the domain
                // captured from the main thread before it asks for a wrapper.
                ScriptingThreadScope attached(domain);
                // A thread that could not attach leaves its slot null, and the comparison after
                // the joins then fails. Four workers are as many as can be attached at once; a
                // fifth would be refused.
                if (attached.IsAttached())
                    slot = GetOrCreateScriptingWrapperOfType(contested, nullptr);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (MonoObject* wrapper : seen)
            EXPECT_EQ(wrapper, ToMonoObject(contested->GetScriptingWrapper()));

        DestroySingleObject(first);
        EXPECT_EQ(GetScriptingWrapperCachedPtr(a), nullptr);
        EXPECT_EQ(ScriptingObjectToObject(a), nullptr);
        EXPECT_TRUE(CompareScriptingObjects(a, nullptr));
        EXPECT_TRUE(CompareScriptingObjects(nullptr, a));
        EXPECT_FALSE(CompareScriptingObjects(a, b));
        EXPECT_EQ(ScriptingObjectToObject(nullptr), nullptr);
        EXPECT_EQ(GetScriptingWrapperForInstanceID(0), nullptr);

        // A behaviour's wrapper is its script instance, never a plain wrapper.
        Object* behaviour = CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(GetOrCreateScriptingWrapper(behaviour), nullptr);
        EXPECT_EQ(behaviour->GetScriptingWrapper(), nullptr);
    });
}

// The receiver conversion's one-compare path against the full check of the object's class, for
// wrappers of the asked class itself, of a derived class, of an unrelated class, and without a
// cached pointer; each asked twice, before and after the slots have learned their classes.
TEST(ScriptingWrappers, TheWrapperClassCompareAgreesWithTheFullClassCheck)
{
    // The same questions are asked in two rounds because an answer in the first may fill a class's
    // slot, which the second round then uses. The doomed transform is destroyed after its wrapper
    // was made, which leaves a wrapper of the right class with a null pointer. A Transform
    // converted to Component must succeed without its vtable ending up in the Component slot, or
    // that slot would stand for a derived class.
    EXPECT_IN_FRESH_PROCESS({
        Bindings bindings;
        ASSERT_TRUE(bindings.Ready());
        Object* asset = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        Object* transform = CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        Object* doomed = CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        MonoObject* assetWrapper = GetOrCreateScriptingWrapperOfType(asset, nullptr);
        MonoObject* transformWrapper = GetOrCreateScriptingWrapperOfType(transform, nullptr);
        MonoObject* doomedWrapper = GetOrCreateScriptingWrapperOfType(doomed, nullptr);
        ASSERT_NE(assetWrapper, nullptr);
        ASSERT_NE(transformWrapper, nullptr);
        DestroySingleObject(doomed);
        // Wrappers of the right classes that only carry an instance ID, and one never bound.
        MonoObject* assetByID = NewScriptingObjectForClassID(TextAsset::GetClassIDStatic());
        SetScriptingWrapperFields(assetByID, asset->GetInstanceID(), nullptr);
        MonoObject* transformByID = NewScriptingObjectForClassID(Transform::GetClassIDStatic());
        SetScriptingWrapperFields(transformByID, transform->GetInstanceID(), nullptr);
        MonoObject* unbound = NewScriptingObjectForClassID(Transform::GetClassIDStatic());

        struct Case
        {
            const char* what;
            MonoObject* wrapper;
            // The expected result for each requested type, where null means that the conversion
            // has to refuse. A transform, for example, is accepted as Transform, Component and
            // Object but not as TextAsset.
            Object* asTextAsset;
            Object* asTransform;
            Object* asComponent;
            Object* asObject;
        };
        const Case cases[] = {
            {"text asset", assetWrapper, asset, nullptr, nullptr, asset},
            {"transform", transformWrapper, nullptr, transform, transform, transform},
            {"text asset by ID", assetByID, asset, nullptr, nullptr, asset},
            {"transform by ID", transformByID, nullptr, transform, transform, transform},
            {"destroyed transform", doomedWrapper, nullptr, nullptr, nullptr, nullptr},
            {"never bound", unbound, nullptr, nullptr, nullptr, nullptr},
            {"null", nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        for (int round = 0; round < 2; ++round)
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.what) + (round == 0 ? ", first" : ", learned"));
                EXPECT_EQ(ScriptingObjectToObject<TextAsset>(c.wrapper), c.asTextAsset);
                // The checked variant has to agree with the plain one on refusals as well as on
                // hits.
                EXPECT_EQ(ScriptingObjectToObjectChecked<TextAsset>(c.wrapper), c.asTextAsset);
                EXPECT_EQ(ScriptingObjectToObject<Transform>(c.wrapper), c.asTransform);
                EXPECT_EQ(ScriptingObjectToObjectChecked<Transform>(c.wrapper), c.asTransform);
                EXPECT_EQ(ScriptingObjectToObject<Tovak::Component>(c.wrapper), c.asComponent);
                EXPECT_EQ(ScriptingObjectToObjectChecked<Tovak::Component>(c.wrapper), c.asComponent);
                EXPECT_EQ(ScriptingObjectToObject<Object>(c.wrapper), c.asObject);
            }
        // The answers above for the bound wrappers came from the compare: each slot holds its own
        // class's vtable, and a base class's slot not that of a derived wrapper.
        EXPECT_EQ(ScriptingExactWrapper<TextAsset>::slot.vtable.load(), assetWrapper->vtable);
        EXPECT_EQ(ScriptingExactWrapper<Transform>::slot.vtable.load(), transformWrapper->vtable);
        EXPECT_NE(ScriptingExactWrapper<Tovak::Component>::slot.vtable.load(), transformWrapper->vtable);
        EXPECT_NE(ScriptingExactWrapper<Tovak::Component>::slot.vtable.load(), nullptr);
    });
}

// The inline read of a native reference's record pointer against the lookup of its field by
// class name, for the engine's reference classes, bound, released and null.
TEST(ScriptingWrappers, TheNativeReferenceReadAgreesWithTheFieldLookup)
{
    // The inline read depends on the field's offset, so that is required to be non-zero first. The
    // list starts with a null object and then gets three entries for each of three classes, ten in
    // total.
    EXPECT_IN_FRESH_PROCESS({
        Bindings bindings;
        ASSERT_TRUE(bindings.Ready());
        ASSERT_NE(ScriptingFieldOffsets::NativeReference(), 0u);
        int records[3] = {};
        std::vector<MonoObject*> objects = {nullptr};
        for (const char* name : {"AnimationState", "TrackedReference", "NativeReference"})
        {
            for (int& record : records)
            {
                // A zero handle makes the call create a new managed object; the handle it stores
                // is what the release below takes.
                ScriptingGCHandle handle = 0;
                MonoObject* object = GetOrCreateNativeBackedObject(&record, handle, bindings.Class("TovakEngine", name));
                ASSERT_NE(object, nullptr) << name;
                // The vector's storage is native memory that the collector does not scan. The
                // pinned handle keeps the object alive and in place, also for the third record,
                // whose own handle is released right below.
                mono_gchandle_new(object, true);
                objects.push_back(object);
                // The last of each class is released: its pointer reads as null.
                if (&record == &records[2])
                    ReleaseNativeBackedObject(handle);
            }
        }
        for (size_t i = 0; i < objects.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(GetNativeReferencePointer(objects[i]), GetNativePointerOfClass(objects[i], "NativeReference"));
            if (objects[i] != nullptr)
            {
                // Index 0 is the null object, so entry i belongs to record (i - 1) % 3, and the
                // remaining multiples of 3 are the released ones. For i = 5 the pointer is
                // &records[1]; for i = 6 it is null.
                EXPECT_EQ(GetNativeReferencePointer(objects[i]), i % 3 == 0 ? nullptr : &records[(i - 1) % 3]);
            }
        }
    });
}

// The inline reads of a managed string against the runtime's calls, and the same-text compare
// built on them against a conversion, on empty, ASCII, long, non-ASCII and surrogate texts.
TEST(ScriptingStrings, TheInlineLengthAndUnitsAreTheRuntimes)
{
    EXPECT_IN_FRESH_PROCESS({
        Bindings bindings;
        ASSERT_TRUE(bindings.Ready());
        ASSERT_NE(ScriptingStringLayout::UnitsOffset(), 0u);
        const std::string texts[] = {"", "a", "_Color", std::string(300, 'c'), "Farbe\xC3\xA4", "\xF0\x9F\x98\x80!"};
        for (const std::string& text : texts)
        {
            SCOPED_TRACE(text.substr(0, 12));
            MonoString* string = mono_string_new(mono_domain_get(), text.c_str());
            // The length counts UTF-16 units, not characters or bytes. The last text is a
            // surrogate pair and "!", so its 5 bytes of UTF-8 give a length of 3.
            const size_t length = static_cast<size_t>(mono_string_length(string));
            ASSERT_EQ(ScriptingStringLength(string), length);
            EXPECT_EQ(0, std::memcmp(ScriptingStringUnits(string), mono_string_chars(string), 2 * length));
            // A text with a non-ASCII byte must not match even itself, since the compare says yes
            // to ASCII text alone. A false result therefore does not prove that two texts differ.
            const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
            for (const std::string& other : texts)
                EXPECT_EQ(ScriptingStringIsAsciiText(string, other), ascii && other == text) << other.substr(0, 12);
            EXPECT_EQ(ScriptingStringUTF8(string).View(), text);
        }
        EXPECT_TRUE(ScriptingStringIsAsciiText(nullptr, ""));
        EXPECT_FALSE(ScriptingStringIsAsciiText(nullptr, "a"));

        // The compare goes by blocks whose last one overlaps the one before it: at every length
        // about a block's edge, one unit that differs, or that is not ASCII though its low byte
        // is the text's byte, must be found wherever it stands. One string per length, its units
        // changed in place (a collection here would find the thread outside the runtime).
        for (size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 48, 49, 300})
        {
            std::string text;
            // Gives printable ASCII from '!' (33) to 'z' (122). Since 7 and 90 share no factor, no
            // character recurs within 90 positions, so units compared at a slightly wrong offset
            // do not match by chance.
            for (size_t i = 0; i < length; ++i)
                text += static_cast<char>('!' + (i * 7) % 90);
            MonoString* string = mono_string_new(mono_domain_get(), text.c_str());
            // The units are written in place, past the accessor's const. The string was newly made
            // for this length, so changing it alters no text used elsewhere.
            auto* units = const_cast<uint16_t*>(ScriptingStringUnits(string));
            EXPECT_TRUE(ScriptingStringIsAsciiText(string, text)) << length;
            for (size_t at = 0; at < length; ++at)
            {
                // Kept so that the end of the loop can restore it; each position is tested with
                // the rest of the string intact.
                const uint16_t unit = units[at];
                // Mirrors the character within ASCII: 126 + 33 - unit. The sum 159 is odd, so the
                // result can never equal unit: '!' (33) becomes '~' (126), and 'z' (122) becomes
                // '%' (37).
                units[at] = '~' + '!' - unit;
                EXPECT_FALSE(ScriptingStringIsAsciiText(string, text)) << length << " differs at " << at;
                // Sets a bit above the low byte: '!' goes from 0x21 to 0x121. A compare that cut
                // units down to bytes without looking at the upper half would accept it.
                units[at] = 0x100 | unit;
                EXPECT_FALSE(ScriptingStringIsAsciiText(string, text)) << length << " wide at " << at;
                std::string high = text;
                // The unit and the text's byte now have the same value, 0xE9, and the answer must
                // still be no, because in UTF-8 that byte alone does not encode the character.
                high[at] = static_cast<char>(0xE9);
                units[at] = 0xE9;
                EXPECT_FALSE(ScriptingStringIsAsciiText(string, high)) << length << " not ASCII at " << at;
                units[at] = unit;
            }
            // Confirms that the loop put the units back, so the mismatches above came from the one
            // changed position.
            EXPECT_TRUE(ScriptingStringIsAsciiText(string, text)) << length;
        }
    });
}

// GetOrCreateNativeBackedObject fills the handle on first use and returns the same object while
// the handle is set. Releasing zeroes the handle and clears the pointer inside the object, so
// whoever still holds the managed object reads null instead of the old record.
TEST(ScriptingWrappers, NativeBackedRecordsAndArrays)
{
    // The constructed flag tells the two ways of creation apart: GetOrCreateNativeBackedObject
    // skips the constructor and NewScriptingObjectBoundToNative runs it. The length of a
    // multi-dimensional array is its total, 3 * 4 = 12 and 2 * 3 * 4 = 24. IsBoxedTrue wants a
    // boxed bool, so a boxed int 1 gives false. The suffix "Float" is found on Derived although
    // TakeFloat is declared in its base.
    EXPECT_IN_FRESH_PROCESS({
        Bindings bindings;
        ASSERT_TRUE(bindings.Ready());
        MonoClass* recordClass = bindings.Class("Game", "NativeRecord");
        int native = 0;
        ScriptingGCHandle handle = 0;
        EXPECT_EQ(GetOrCreateNativeBackedObject(nullptr, handle, recordClass), nullptr);
        MonoObject* record = GetOrCreateNativeBackedObject(&native, handle, recordClass);
        ASSERT_NE(record, nullptr);
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(bindings.Field<void*>(record, "native"), &native);
        // Created without its constructor.
        EXPECT_FALSE(bindings.Field<bool>(record, "constructed"));
        EXPECT_EQ(GetOrCreateNativeBackedObject(&native, handle, recordClass), record);
        ReleaseNativeBackedObject(handle);
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(bindings.Field<void*>(record, "native"), nullptr);

        ScriptingGCHandle bound = NewScriptingObjectBoundToNative(&native, recordClass);
        ASSERT_NE(bound, 0u);
        MonoObject* constructed = mono_gchandle_get_target(bound);
        EXPECT_TRUE(bindings.Field<bool>(constructed, "constructed"));
        EXPECT_EQ(bindings.Field<void*>(constructed, "native"), &native);
        ReleaseNativeBackedObject(bound);

        // Reference elements, stored in order.
        void* strings[] = {CreateScriptingString("a"), nullptr, CreateScriptingString("c")};
        MonoArray* array = CreateScriptingArrayFromPointers(strings, 3, mono_get_string_class());
        ASSERT_EQ(GetScriptingArrayLength(array), 3u);
        EXPECT_EQ(mono_array_get(array, void*, 0), strings[0]);
        EXPECT_EQ(mono_array_get(array, void*, 1), nullptr);
        EXPECT_EQ(mono_array_get(array, void*, 2), strings[2]);
        EXPECT_EQ(GetScriptingArrayLengthOrZero(nullptr), 0u);
        // Pointer-sized values.
        void* values[] = {&native, nullptr};
        MonoArray* pointers = CreateScriptingArrayFromPointers(values, 2, mono_get_intptr_class());
        EXPECT_EQ(mono_array_get(pointers, void*, 0), &native);

        MonoArray* plane = NewScriptingArray2D(mono_get_single_class(), 3, 4);
        MonoArray* volume = NewScriptingArray3D(mono_get_int32_class(), 2, 3, 4);
        EXPECT_EQ(mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(plane))), 2);
        EXPECT_EQ(GetScriptingArrayLength(plane), 12u);
        EXPECT_EQ(mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(volume))), 3);
        EXPECT_EQ(GetScriptingArrayLength(volume), 24u);

        Object* asset = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        MonoArray* wrappers = CreateScriptingArrayOfWrappers({asset, nullptr}, GetScriptingClassForClassID(0));
        EXPECT_EQ(mono_array_get(wrappers, MonoObject*, 0), ToMonoObject(asset->GetScriptingWrapper()));
        EXPECT_EQ(mono_array_get(wrappers, MonoObject*, 1), nullptr);

        // Class helpers.
        EXPECT_TRUE(IsBoxedTrue(Box(mono_get_boolean_class(), static_cast<uint8_t>(1))));
        EXPECT_FALSE(IsBoxedTrue(Box(mono_get_boolean_class(), static_cast<uint8_t>(0))));
        EXPECT_FALSE(IsBoxedTrue(Box(mono_get_int32_class(), 1)));
        EXPECT_EQ(GetMethodReturnClass(FindMethodByName(bindings.Class("Game", "Receiver"), "Answer", false)),
                  mono_get_int32_class());
        EXPECT_EQ(FindCorlibClass("System", "Int32"), mono_get_int32_class());
        EXPECT_EQ(FindClassInAnyAssembly("Game", "Receiver"), bindings.Class("Game", "Receiver"));
        EXPECT_TRUE(IsNativeBackedEngineClass(GetScriptingClassForClassID(0)));
        EXPECT_FALSE(IsNativeBackedEngineClass(bindings.Class("Game", "Receiver")));
        EXPECT_NE(FindInstanceMethodBySuffix(bindings.Class("Game", "Derived"), "Float"), nullptr);
    });
}
} // namespace

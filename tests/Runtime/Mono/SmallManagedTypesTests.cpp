// The small managed types of the engine assembly: native references, the script attribute
// helpers and procedural materials.
#include <gtest/gtest.h>

#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/CameraBindings.h"
#include "Runtime/ExportGenerated/ScreenBindings.h"
#include "Runtime/ExportGenerated/MaterialBindings.h"
#include "Runtime/ExportGenerated/MaterialPropertyBlockBindings.h"
#include "Runtime/ExportGenerated/ProceduralMaterialBindings.h"
#include "Runtime/ExportGenerated/LineRendererBindings.h"
#include "Runtime/ExportGenerated/RendererBindings.h"
#include "Runtime/ExportGenerated/ShaderBindings.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// The material constructor's native side is the graphics bindings'; this one records its call.
MonoObject* s_CreatedMaterial = nullptr;
// Starts with a marker text so that a constructor which never reaches the internal call can be
// told from one that passes null, recorded as "<null>".
std::string s_CreatedContents = "<not called>";
// Stands in for the native half of the constructor: it receives the managed object and its string
// argument, notes both and creates nothing. The object pointer is kept to be compared for
// identity.
void RecordMaterialCreation(MonoObject* material, MonoString* contents)
{
    s_CreatedMaterial = material;
    s_CreatedContents = contents != nullptr ? ScriptingStringToUTF8(contents) : "<null>";
}
// Being a namespace-scope object, it is set up during static initialisation, before a test body
// runs. The text must match the managed namespace, class and method exactly, or the constructor
// would not arrive at the recorder.
const MonoTestRuntime::InternalCall kMaterialCreation("TovakEngine.Material::Internal_CreateWithString",
                                                      reinterpret_cast<const void*>(&RecordMaterialCreation));

// The tests share the one runtime behind MonoTestRuntime::Get(), so managed statics outlive a
// single test. That is why Dispatch clears Receiver.seen before each use.
class SmallManagedTypes : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so a runtime that did
    // not start is reported by its error text and not by a crash on a null class.
    void SetUp() override { ASSERT_EQ(MonoTestRuntime::Get().Error(), ""); }

    static MonoClass* Engine(const char* name) { return MonoTestRuntime::Get().FindClass(name); }

    // The member text carries the parameter types, as in "Equals(object)", so overloads are told
    // apart by signature. Static members take a null self. Objects are passed as their own
    // pointers, value types by address.
    static ManagedOutcome Call(MonoClass* klass, const std::string& member, void* self, std::vector<void*> args = {})
    {
        return CallManaged(klass, member, self, std::move(args));
    }
};

// Writes the field directly, as no constructor is involved. Mono wants the address of a value-type
// field's new content, and intptr_t has the width of the managed pointer field. The tests compare
// and hash the number without following it, so it need not be a real address.
void SetNativePointer(MonoObject* reference, intptr_t pointer)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(reference), "m_Ptr");
    mono_field_set_value(reference, field, &pointer);
}

// Runs the same operators with the pointer unset, then set on one object, then equal on both. The
// results follow the stored pointer and not the identity of the managed objects.
TEST_F(SmallManagedTypes, ANativeReferenceWithoutItsRecordCountsAsNull)
{
    MonoClass* klass = Engine("NativeReference");
    ASSERT_NE(klass, nullptr);
    // mono_object_new gives zeroed memory and runs no constructor, so both references begin with a
    // pointer of zero, the state that counts as null.
    MonoObject* gone = mono_object_new(mono_domain_get(), klass);
    MonoObject* other = mono_object_new(mono_domain_get(), klass);
    MonoString* text = mono_string_new(mono_domain_get(), "not a reference");
    const std::string equality = "op_Equality(TovakEngine.NativeReference,TovakEngine.NativeReference)";
    const std::string inequality = "op_Inequality(TovakEngine.NativeReference,TovakEngine.NativeReference)";
    const std::string toBool = "op_Implicit(TovakEngine.NativeReference)";
    const std::string equals = "Equals(object)";

    // The managed object exists, yet it compares equal to null and converts to false.
    EXPECT_TRUE(Call(klass, equality, nullptr, {gone, nullptr}).Bool());
    EXPECT_TRUE(Call(klass, equality, nullptr, {nullptr, gone}).Bool());
    EXPECT_FALSE(Call(klass, inequality, nullptr, {gone, nullptr}).Bool());
    EXPECT_FALSE(Call(klass, toBool, nullptr, {gone}).Bool());
    EXPECT_TRUE(Call(klass, equality, nullptr, {nullptr, nullptr}).Bool());
    // Two different objects are equal here because both pointers are zero. The same pair turns
    // unequal once one of them holds 0x1234.
    EXPECT_TRUE(Call(klass, equality, nullptr, {gone, other}).Bool());
    EXPECT_TRUE(Call(klass, equals, gone, {nullptr}).Bool());
    // An argument of another type counts like a null reference, so it equals an object whose
    // pointer is zero. The same call gives false after the pointer is set.
    EXPECT_TRUE(Call(klass, equals, gone, {text}).Bool());
    // The hash is the pointer value itself, zero now and 0x1234 later, which keeps it in step with
    // equality: references with equal pointers hash alike.
    EXPECT_EQ(Call(klass, "GetHashCode()", gone).Int(), 0);

    // From here the object counts as present, so each comparison with null, and with the unrelated
    // string, has to flip.
    SetNativePointer(gone, 0x1234);
    EXPECT_FALSE(Call(klass, equality, nullptr, {gone, nullptr}).Bool());
    EXPECT_TRUE(Call(klass, toBool, nullptr, {gone}).Bool());
    EXPECT_FALSE(Call(klass, equals, gone, {nullptr}).Bool());
    EXPECT_FALSE(Call(klass, equals, gone, {text}).Bool());
    EXPECT_FALSE(Call(klass, equality, nullptr, {gone, other}).Bool());
    EXPECT_EQ(Call(klass, "GetHashCode()", gone).Int(), 0x1234);
    SetNativePointer(other, 0x1234);
    // Both objects now hold 0x1234, so they are equal although they are separate managed
    // instances.
    EXPECT_TRUE(Call(klass, equality, nullptr, {gone, other}).Bool());
    EXPECT_TRUE(Call(klass, equals, gone, {other}).Bool());
    EXPECT_FALSE(Call(klass, inequality, nullptr, {gone, other}).Bool());
}

// The engine helpers under test are non-public, so Probe reaches them by reflection from managed
// code and turns their answers into text. Required writes "null" for a null array and "-" for a
// null element, which keeps the two apart. Three carries two attributes and inherits from One, and
// the Direct classes sit below TovakEngine.Object without MonoBehaviour between, to reach the
// other branch of the attribute reading.
const char* kAttributeSource = R"(
using System;
using TovakEngine;
namespace AttributeFixture
{
    public class Plain : MonoBehaviour {}
    [RequiredComponents(typeof(Transform))] public class One : MonoBehaviour {}
    [RequiredComponents(typeof(Camera), null, typeof(Rigidbody))]
    [RequiredComponents(typeof(Collider), typeof(Transform))]
    public class Three : One {}
    public class Inherits : Three {}
    [EditModeScript] public class Editing : MonoBehaviour {}
    public class EditingChild : Editing {}
    [RequiredComponents(typeof(Transform))] public class Direct : TovakEngine.Object {}
    public class BelowDirect : Direct {}
    [RequiredComponents(typeof(Camera))] public class BelowDirectWith : Direct {}
    [RequiredComponents(typeof(Camera), typeof(Transform))]
    [RequiredComponents(typeof(Rigidbody))]
    public class DirectTwice : TovakEngine.Object {}
    public class Receiver
    {
        public static string seen = "";
        void Poke() { seen += "();"; }
        void Poke(float v) { seen += "(float " + v.ToString(System.Globalization.CultureInfo.InvariantCulture) + ");"; }
        void Fail(int v) { throw new InvalidOperationException("boom " + v); }
        static int Hidden(float v) { seen += "static " + v.ToString(System.Globalization.CultureInfo.InvariantCulture) + ";"; return 9; }
    }
    public static class Probe
    {
        static Type Helper() { return typeof(TovakEngine.Object).Assembly.GetType("TovakEngine.AttributeHelperEngine"); }
        // What the engine's dispatcher answers or raises (the reflection call's own wrapper taken off).
        public static string Dispatch(bool isStatic, string name, object argument)
        {
            Type dispatcher = typeof(TovakEngine.Object).Assembly.GetType("TovakEngine.SetupCoroutine");
            System.Reflection.MethodInfo method = dispatcher.GetMethod(isStatic ? "InvokeStatic" : "InvokeMember",
                System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
            Receiver.seen = "";
            string outcome;
            try
            {
                object result = method.Invoke(null, new object[] { isStatic ? (object)typeof(Receiver) : new Receiver(), name, argument });
                outcome = result == null ? "null" : result.ToString();
            }
            catch (System.Reflection.TargetInvocationException call)
            {
                Exception raised = call.InnerException;
                outcome = raised.GetType().Name;
                if (raised.InnerException != null)
                    outcome += ">" + raised.InnerException.GetType().Name + ": " + raised.InnerException.Message;
            }
            return Receiver.seen + outcome;
        }
        public static string Required(Type type)
        {
            Type[] types = (Type[])Helper().GetMethod("GetRequiredComponents",
                System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic).Invoke(null, new object[] { type });
            if (types == null) return "null";
            string text = "";
            foreach (Type t in types) text += (t == null ? "-" : t.Name) + ";";
            return text;
        }
        public static bool Editor(Type type)
        {
            return (bool)Helper().GetMethod("CheckIsEditorScript",
                System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic).Invoke(null, new object[] { type });
        }
    }
}
)";

// Each expected text lists the types in the order the helper gave them, with a semicolon after
// each, so order, repeats and leftover nulls are all visible in one comparison.
TEST_F(SmallManagedTypes, RequiredComponentsAreReadLevelByLevelWithoutNulls)
{
    const std::string path = ManagedFixture::Compile("AttributeFixture", kAttributeSource);
    ASSERT_FALSE(path.empty());
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    ASSERT_NE(assembly, nullptr);
    MonoImage* image = mono_assembly_get_image(assembly);
    MonoClass* probe = mono_class_from_name(image, "AttributeFixture", "Probe");
    ASSERT_NE(probe, nullptr);
    // The class name must exist in the fixture assembly, as the lookup result goes straight into
    // the type call without a check.
    auto typeOf = [&](const char* name) {
        return mono_type_get_object(mono_domain_get(), mono_class_get_type(mono_class_from_name(image, "AttributeFixture", name)));
    };
    // Checks that the managed call did not throw before reading its string, since a throw would
    // leave no usable result.
    auto required = [&](const char* name) {
        ManagedOutcome outcome = Call(probe, "Required(System.Type)", nullptr, {typeOf(name)});
        EXPECT_EQ(outcome.raised, "") << name;
        return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(outcome.result));
    };
    // A class without the attribute gives a null array and not an empty one, which would have come
    // out as an empty text.
    EXPECT_EQ(required("Plain"), "null");
    EXPECT_EQ(required("One"), "Transform;");
    // Attributes as declared, the class's own level first, the null second type left out.
    const std::string three = required("Three");
    // Three's own level gives Camera and Rigidbody from one attribute and Collider and Transform
    // from the other, then One adds Transform again, so repeats across levels stay. Both orders
    // are accepted because reflection does not promise the order of two attributes on one class;
    // the inherited Transform must be last either way.
    EXPECT_TRUE(three == "Camera;Rigidbody;Collider;Transform;Transform;" ||
                three == "Collider;Transform;Camera;Rigidbody;Transform;")
        << three;
    // A level without attributes adds nothing, so the result has to be the same text as for Three,
    // in whichever order that came.
    EXPECT_EQ(required("Inherits"), three);
    // Right below Object, a single attribute gives its three fields as they are.
    EXPECT_EQ(required("Direct"), "Transform;-;-;");
    // BelowDirect declares nothing itself, so Direct's single attribute is still the whole set and
    // its two unset fields stay as nulls.
    EXPECT_EQ(required("BelowDirect"), "Transform;-;-;");
    // An attribute on the class and one on its parent make two, so the null fields are dropped:
    // Camera from the class's own level, then Transform from Direct.
    EXPECT_EQ(required("BelowDirectWith"), "Camera;Transform;");
    const std::string twice = required("DirectTwice");
    // Sitting right below Object is not enough to keep the nulls; with two attributes the empty
    // fields go. Either attribute may come first, but Camera stays before Transform because they
    // belong to the same one.
    EXPECT_TRUE(twice == "Camera;Transform;Rigidbody;" || twice == "Rigidbody;Camera;Transform;") << twice;

    auto editor = [&](const char* name) { return Call(probe, "Editor(System.Type)", nullptr, {typeOf(name)}).Bool(); };
    EXPECT_TRUE(editor("Editing"));
    // EditingChild has no attribute of its own, so this holds only if the check also looks at base
    // classes.
    EXPECT_TRUE(editor("EditingChild"));
    EXPECT_FALSE(editor("Plain"));
}

// Each case goes through Probe.Dispatch, whose text is what the receiver recorded followed by the
// result or the exception's type name. An empty first part therefore shows that the target method
// never recorded a call.
TEST_F(SmallManagedTypes, TheCoroutineDispatcherInvokesByNameWithTheDefaultBinder)
{
    const std::string path = ManagedFixture::Compile("AttributeFixture", kAttributeSource);
    ASSERT_FALSE(path.empty());
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    ASSERT_NE(assembly, nullptr);
    MonoClass* probe = mono_class_from_name(mono_assembly_get_image(assembly), "AttributeFixture", "Probe");
    ASSERT_NE(probe, nullptr);
    MonoDomain* domain = mono_domain_get();
    // The boxed class has to match the C++ type of the value, as mono copies that class's size
    // from the address given. Hence 2.5f goes with Single and 1.5 with Double.
    auto box = [&](auto value, MonoClass* klass) { return mono_value_box(domain, klass, &value); };
    struct Case
    {
        // Selects InvokeStatic with the Receiver type as the target, or InvokeMember with a new
        // Receiver.
        bool isStatic;
        const char* name;
        MonoObject* argument;
        const char* expected;
    };
    // In "(float 3);null" the first part comes from Poke and the null is its void result; in
    // "static 7;9" the 9 is what Hidden gave back. The static Poke case is refused because Poke
    // exists only as an instance method.
    const Case cases[] = {
        // No argument: the parameterless private overload; one: the one-parameter overload.
        {false, "Poke", nullptr, "();null"},
        {false, "Poke", box(2.5f, mono_get_single_class()), "(float 2.5);null"},
        // The binder widens an int to a float, but never narrows a double.
        {false, "Poke", box(3, mono_get_int32_class()), "(float 3);null"},
        {false, "Poke", box(1.5, mono_get_double_class()), "MissingMethodException"},
        {false, "Missing", nullptr, "MissingMethodException"},
        {true, "Hidden", box(7, mono_get_int32_class()), "static 7;9"},
        {true, "Poke", nullptr, "MissingMethodException"},
        // What the method raises arrives wrapped, with it inside.
        {false, "Fail", box(4, mono_get_int32_class()), "TargetInvocationException>InvalidOperationException: boom 4"},
    };
    for (const Case& c : cases)
    {
        // The argument list holds non-const pointers and the cases are const, so the flag is
        // copied to a local whose address can be passed.
        bool isStatic = c.isStatic;
        ManagedOutcome outcome = Call(probe, "Dispatch(bool,string,object)", nullptr,
                               {&isStatic, mono_string_new(domain, c.name), c.argument});
        // Dispatch catches the reflection wrapper itself and reports the inner exception as text,
        // so even the cases that expect a failure must leave raised empty.
        ASSERT_EQ(outcome.raised, "") << c.name;
        EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(outcome.result)), c.expected) << c.name;
    }
}

// Compares the names registered natively with the extern members declared in the engine assembly,
// so a name present on one side alone fails. The fixed sizes add a second check: a new extern
// bound correctly on both sides still needs its number changed, for instance Camera's 76.
TEST_F(SmallManagedTypes, CameraScreenAndProceduralMaterialTablesMatchTheirExterns)
{
    // ProceduralMaterial, like the three renderer tables at the end, is compared by name without a
    // fixed size.
    EXPECT_EQ(RegisteredInternalCallNames(GetProceduralMaterialInternalCalls()), ExternMembersOf({"ProceduralMaterial"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetCameraInternalCalls()), ExternMembersOf({"Camera"}));
    EXPECT_EQ(GetCameraInternalCalls().size(), 76u);
    EXPECT_EQ(RegisteredInternalCallNames(GetScreenInternalCalls()), ExternMembersOf({"Screen"}));
    EXPECT_EQ(GetScreenInternalCalls().size(), 24u);
    EXPECT_EQ(RegisteredInternalCallNames(GetMaterialInternalCalls()), ExternMembersOf({"Material"}));
    EXPECT_EQ(GetMaterialInternalCalls().size(), 26u);
    EXPECT_EQ(RegisteredInternalCallNames(GetShaderInternalCalls()), ExternMembersOf({"Shader"}));
    EXPECT_EQ(GetShaderInternalCalls().size(), 18u);
    EXPECT_EQ(RegisteredInternalCallNames(GetMaterialPropertyBlockInternalCalls()),
              ExternMembersOf({"MaterialPropertyBlock"}));
    EXPECT_EQ(GetMaterialPropertyBlockInternalCalls().size(), 7u);
    EXPECT_EQ(RegisteredInternalCallNames(GetRendererInternalCalls()), ExternMembersOf({"Renderer"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetLineRendererInternalCalls()), ExternMembersOf({"LineRenderer"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetTrailRendererInternalCalls()), ExternMembersOf({"TrailRenderer"}));
}

// Works through RecordMaterialCreation: running the managed constructor must end in the recorder
// with the same object, so no native material is needed.
TEST_F(SmallManagedTypes, AProceduralMaterialIsAMaterialOfEmptyContents)
{
    MonoClass* klass = Engine("ProceduralMaterial");
    ASSERT_NE(klass, nullptr);
    // The last argument leaves interfaces out of the check, so Material has to be a real base
    // class.
    EXPECT_TRUE(mono_class_is_subclass_of(klass, Engine("Material"), false));
    // This allocates without constructing, so the constructor is called by name on the next line.
    // Until then the recorder has not seen this object.
    MonoObject* material = mono_object_new(mono_domain_get(), klass);
    ASSERT_EQ(Call(klass, ".ctor()", material).raised, "");
    EXPECT_EQ(s_CreatedMaterial, material);
    EXPECT_EQ(s_CreatedContents, "");
    // Called without an instance, as a static member; the check is that the call raises nothing.
    EXPECT_EQ(Call(klass, "StopRebuilds()", nullptr).raised, "");
}

} // namespace

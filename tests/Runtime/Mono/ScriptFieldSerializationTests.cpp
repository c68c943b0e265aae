/*
 * Checks which fields of a C# script are serialized, how their bytes are laid out and how they are
 * read back. Each test loads the same C# source, makes a behaviour by class name and turns it into
 * bytes with WriteObject. The bytes after the fixed behaviour prefix are compared directly or as
 * 32-bit words, and ReadObject feeds them, sometimes edited, into a behaviour whose managed fields
 * are then inspected. Two tests also check the type tree that describes the same fields.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// The initial values are chosen to be recognised in the output. In the L classes v is the level
// and tail is 100 plus the level, so the order of the words shows the nesting. L8 refers back to
// L1, so the types form a cycle that only a depth limit can end. The counted list has capacity 8
// but three elements, which tells the two numbers apart. Changing a value or the order of fields
// changes the expected bytes in the tests.
const char* const kFieldSource = R"(
using System;
using System.Collections.Generic;
using TovakEngine;
public class Layout : MonoBehaviour
{
    public bool flag = true;
    public int number = 0x01020304;
    public string nothing = null;
    public byte[] five = { 1, 2, 3, 4, 5 };
    public double[] doubles = { 1.0 };
    public int after = 9;
}
public class Selection : MonoBehaviour
{
    public int a = 1;
    [SerializeField] private int b = 2;
    private int c = 3;
    static int d = 4;
    public readonly int e = 5;
    [NonSerialized] public int f = 6;
    public int Sum() { return c + d + e + f; }
}
[SerializePrivateVariables]
public class PrivateBase : MonoBehaviour { private int basePrivate = 10; public int Get() { return basePrivate; } }
public class PrivateDerived : PrivateBase { private int ownPrivate = 11; public int last = 12; public int Own() { return ownPrivate; } }
public enum Small : short { A = 1 }
public enum Tiny : byte { B = 2 }
public class Enums : MonoBehaviour { public Small small = Small.A; public Tiny tiny = Tiny.B; public int end = 3; }
[Serializable] public class L8 { public int v = 8; public L1 next; public int tail = 108; }
[Serializable] public class L7 { public int v = 7; public L8 next; public int tail = 107; }
[Serializable] public class L6 { public int v = 6; public L7 next; public int tail = 106; }
[Serializable] public class L5 { public int v = 5; public L6 next; public int tail = 105; }
[Serializable] public class L4 { public int v = 4; public L5 next; public int tail = 104; }
[Serializable] public class L3 { public int v = 3; public L4 next; public int tail = 103; }
[Serializable] public class L2 { public int v = 2; public L3 next; public int tail = 102; }
[Serializable] public class L1 { public int v = 1; public L2 next; public int tail = 101; }
public class Deep : MonoBehaviour { public L1 first; }
public class Lists : MonoBehaviour
{
    public List<int> counted = new List<int>(8) { 4, 5, 6 };
    public List<int> missing = null;
    public int[] same = { 4, 5, 6 };
}
public class References : MonoBehaviour { public bool flag; public Transform target; public int[] values; }
// Its data was written when it had only kept; added and addedText came later.
public class Grown : MonoBehaviour
{
    public int kept = 3;
    public float added = 2.5f;
    public string addedText = "new";
    public int[] addedArray = { 4, 5 };
}
public class Curved : MonoBehaviour
{
    public AnimationCurve ramp = AnimationCurve.Linear(0, 1, 2, 5);
    public AnimationCurve missing = null;
    public int after = 7;
    public static float At(Curved c, float t) { return c.ramp.Evaluate(t); }
}
)";

// Views the bytes from an offset as 32-bit integers in the machine's byte order. For example, 32
// bytes read from offset 24 give two words.
std::vector<int32_t> Words(const std::vector<uint8_t>& bytes, size_t from)
{
    // The offset must not exceed the size, because the unsigned subtraction would wrap to a huge
    // count. The division drops up to three trailing bytes, so a test that cares about the exact
    // length has to check the size itself.
    std::vector<int32_t> words((bytes.size() - from) / 4);
    // Copying avoids reading integers through a byte pointer that may not be suitably aligned.
    std::memcpy(words.data(), bytes.data() + from, words.size() * 4);
    return words;
}

// Behaviour fields (game object, enabled and padding), m_Script and an empty m_Name.
constexpr size_t kBehaviourPrefix = 24;

// Reads a field of a managed object by name. T must have the size of the field's storage, since
// Mono copies the raw value into it: a number for value types, an object pointer for strings,
// arrays and classes. The name has to exist, as the lookup returns null for an unknown one.
template <class T>
T Field(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

// The 28 bytes after the prefix are the bool padded to 4, the int with its low byte first, a zero
// length for the null string, then a length of 5 with five bytes and three of padding, and finally
// 9. The double array adds no bytes at all, not even a count.
TEST(ScriptFieldSerialization, LayoutOfValuesStringsAndArrays)
{
    // A null string and an empty one are both written as length 0, so the difference is lost on
    // reading. ReadObject returns the number of bytes it consumed, and comparing that with the
    // size shows that nothing was left over.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Layout");
        const std::vector<uint8_t> bytes = WriteObject(*behaviour);
        ASSERT_EQ(bytes.size(), kBehaviourPrefix + 4 + 4 + 4 + 12 + 4);
        const std::vector<uint8_t> fields(bytes.begin() + kBehaviourPrefix, bytes.end());
        const std::vector<uint8_t> expected = {1, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0, 5, 0, 0, 0,
                                               1, 2, 3, 4, 5, 0, 0, 0, 9, 0, 0, 0};
        EXPECT_EQ(fields, expected);

        // Read into a fresh behaviour of the same script: the null string comes back empty.
        MonoBehaviour* copy = scripts.Behaviour("Layout");
        EXPECT_EQ(ReadObject(bytes, *copy), bytes.size());
        EXPECT_EQ(copy->GetScriptInstanceID(), behaviour->GetScriptInstanceID());
        MonoObject* instance = copy->GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(Field<int32_t>(instance, "number"), 0x01020304);
        MonoString* nothing = Field<MonoString*>(instance, "nothing");
        ASSERT_NE(nothing, nullptr);
        EXPECT_EQ(ScriptingStringToUTF8(nothing), "");
        EXPECT_EQ(GetScriptingArrayLength(Field<MonoArray*>(instance, "five")), 5u);
        EXPECT_EQ(Field<int32_t>(instance, "after"), 9);
    });
}

// The field kept is set to 7 so that a loaded value can be told from its initial 3. Cutting the
// data to the prefix plus 4 bytes leaves just that field, and the later ones must still hold 2.5,
// the text and two array elements. Cut to the prefix alone, even kept is 3 again.
TEST(ScriptFieldSerialization, FieldsTheDataDoesNotHoldKeepTheirInitialValues)
{
    // The message expression that indexes Reports()[0] is evaluated only when the expectation
    // fails, which means the list is not empty at that point.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        MonoBehaviour* written = scripts.Behaviour("Grown");
        int32_t seven = 7;
        mono_field_set_value(written->GetInstance(),
                             mono_class_get_field_from_name(mono_object_get_class(written->GetInstance()), "kept"),
                             &seven);
        std::vector<uint8_t> bytes = WriteObject(*written);
        bytes.resize(kBehaviourPrefix + 4);

        LogCapture log;
        MonoBehaviour* loaded = scripts.Behaviour("Grown");
        EXPECT_EQ(ReadObject(bytes, *loaded), bytes.size());
        MonoObject* instance = loaded->GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(Field<int32_t>(instance, "kept"), 7);
        EXPECT_EQ(Field<float>(instance, "added"), 2.5f);
        EXPECT_EQ(ScriptingStringToUTF8(Field<MonoString*>(instance, "addedText")), "new");
        EXPECT_EQ(GetScriptingArrayLength(Field<MonoArray*>(instance, "addedArray")), 2u);
        EXPECT_TRUE(log.Reports().empty()) << log.Reports()[0].message;

        // A bare script reference: every field is the class's own.
        bytes.resize(kBehaviourPrefix);
        MonoBehaviour* bare = scripts.Behaviour("Grown");
        EXPECT_EQ(ReadObject(bytes, *bare), bytes.size());
        EXPECT_EQ(Field<int32_t>(bare->GetInstance(), "kept"), 3);
        EXPECT_EQ(Field<float>(bare->GetInstance(), "added"), 2.5f);
        EXPECT_TRUE(log.Reports().empty()) << log.Reports()[0].message;
    });
}

// Of the Selection fields, the public a and the attributed b are written, giving 1 and 2. The
// plain private, static, readonly and NonSerialized ones are skipped.
TEST(ScriptFieldSerialization, SelectionRulesAndPrivateAttribute)
{
    // In Enums the field with a short base is left out with one logged message and no placeholder
    // bytes. The byte enum follows directly as 2 padded to four bytes, then 3 for the int.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        EXPECT_EQ(Words(WriteObject(*scripts.Behaviour("Selection")), kBehaviourPrefix), (std::vector<int32_t>{1, 2}));
        // The attribute counts for the class that declares it: the base's private field is
        // stored (first), the derived class's own private one is not.
        EXPECT_EQ(Words(WriteObject(*scripts.Behaviour("PrivateDerived")), kBehaviourPrefix),
                  (std::vector<int32_t>{10, 12}));

        LogCapture log;
        const std::vector<uint8_t> enums = WriteObject(*scripts.Behaviour("Enums"));
        EXPECT_EQ(std::vector<uint8_t>(enums.begin() + kBehaviourPrefix, enums.end()),
                  (std::vector<uint8_t>{2, 0, 0, 0, 3, 0, 0, 0}));
        EXPECT_EQ(log.Count("Unsupported enum type: small"), 1u);
    });
}

// Each object writes v, then the nested object, then tail, so the values run 1 to 8 on the way in
// and the tails 107 to 101 on the way out. The eighth object ends at its next field and loses the
// tail behind it as well, which is why 108 is absent and there are 15 words rather than 16.
TEST(ScriptFieldSerialization, NestedObjectsStopBelowDepthSeven)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Deep");
        ASSERT_EQ(Field<MonoObject*>(behaviour->GetInstance(), "first"), nullptr);
        // The write pass fills the null fields; the object at depth 8 stops at its first
        // class-typed field.
        EXPECT_EQ(Words(WriteObject(*behaviour), kBehaviourPrefix),
                  (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 107, 106, 105, 104, 103, 102, 101}));
        EXPECT_NE(Field<MonoObject*>(behaviour->GetInstance(), "first"), nullptr);
    });
}

// The nine words are count 3 with 4, 5, 6 for the list, 0 for the missing list, and count 3 with
// 4, 5, 6 for the array. A null list is replaced by a real one during the write, so the object
// itself changes.
TEST(ScriptFieldSerialization, ListsStoreTheirCountAndNullListsAreMade)
{
    // The edit puts 2, 7, 8 over the first three words and then erases the fourth, the old element
    // 6. Without the erase that 6 would be read as the count of the next list. The private List
    // fields _size and _items show that the old backing array of capacity 8 gave way to one of
    // length 2.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Lists");
        const std::vector<int32_t> words = Words(WriteObject(*behaviour), kBehaviourPrefix);
        // A list writes its count, not its capacity, and matches the array of the same values.
        EXPECT_EQ(words, (std::vector<int32_t>{3, 4, 5, 6, 0, 3, 4, 5, 6}));
        MonoObject* missing = Field<MonoObject*>(behaviour->GetInstance(), "missing");
        ASSERT_NE(missing, nullptr);

        // Reading gives the list a backing array of exactly its count, and sets the count.
        std::vector<uint8_t> bytes = WriteObject(*behaviour);
        const int32_t two[] = {2, 7, 8};
        std::memcpy(bytes.data() + kBehaviourPrefix, two, sizeof(two));
        bytes.erase(bytes.begin() + kBehaviourPrefix + 12, bytes.begin() + kBehaviourPrefix + 16);
        ASSERT_EQ(ReadObject(bytes, *behaviour), bytes.size());
        MonoObject* counted = Field<MonoObject*>(behaviour->GetInstance(), "counted");
        EXPECT_EQ(Field<int32_t>(counted, "_size"), 2);
        EXPECT_EQ(GetScriptingArrayLength(Field<MonoArray*>(counted, "_items")), 2u);
        EXPECT_EQ(Words(WriteObject(*behaviour), kBehaviourPrefix), (std::vector<int32_t>{2, 7, 8, 0, 3, 4, 5, 6}));
    });
}

// Searches direct children only and returns the first match. The pointer refers into the given
// tree, so it is valid only while that tree lives unchanged.
const TypeTree* Child(const TypeTree& node, const char* name)
{
    // The loop variable must be a reference, because its address is returned.
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    // Null means no such child, so callers assert on the result before using it.
    return nullptr;
}

// A C# bool appears as UInt8 and must carry both bits of 0x0900 as well as the align flag. A
// script's reference field has a dollar sign in its type name, while the built-in m_Script does
// not.
TEST(ScriptFieldSerialization, TypeTreeNamesReferencesAndArrays)
{
    // The array field nests as vector, then Array, then size and data. The four zero words at the
    // end are the padded flag, the two words of the reference, and the count of the null array.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        MonoBehaviour* behaviour = scripts.Behaviour("References");
        TypeTree root;
        TypeTreeTransfer transfer(root, 0, behaviour, static_cast<int>(sizeof(MonoBehaviour)));
        behaviour->TransferTypeTree(transfer);
        EXPECT_EQ(root.m_Type, "MonoBehaviour");
        const TypeTree* script = Child(root, "m_Script");
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->m_Type, "PPtr<MonoScript>");

        const TypeTree* flag = Child(root, "flag");
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->m_Type, "UInt8");
        EXPECT_EQ(flag->m_MetaFlag & 0x0900, 0x0900);
        EXPECT_NE(flag->m_MetaFlag & kAlignBytesFlag, 0);

        const TypeTree* target = Child(root, "target");
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->m_Type, "PPtr<$Transform>");
        ASSERT_EQ(target->m_Children.size(), 2u);
        EXPECT_EQ(target->m_Children.front().m_Name, "m_FileID");
        EXPECT_EQ(target->m_Children.back().m_Name, "m_PathID");

        const TypeTree* values = Child(root, "values");
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->m_Type, "vector");
        const TypeTree* array = Child(*values, "Array");
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->m_IsArray, 1);
        ASSERT_EQ(array->m_Children.size(), 2u);
        EXPECT_EQ(array->m_Children.front().m_Name, "size");
        EXPECT_EQ(array->m_Children.back().m_Name, "data");
        EXPECT_EQ(array->m_Children.back().m_Type, "int");

        // A null reference is stored as instance ID 0.
        const std::vector<int32_t> words = Words(WriteObject(*behaviour), kBehaviourPrefix);
        EXPECT_EQ(words, (std::vector<int32_t>{0, 0, 0, 0}));
    });
}

// The reference is written as the instance ID followed by a zero word, after the word of the flag.
// Reading looks the ID up and puts back the very same wrapper object, not a new one for the same
// transform.
TEST(ScriptFieldSerialization, ReferencesRoundTripThroughInstanceIDs)
{
    // For a reference field mono_field_set_value takes the object pointer itself, not the address
    // of a variable as for an int. The second part overwrites the word at offset 4 with the
    // script's ID. The copy held the transform before, so the null shows that a mismatched object
    // clears the field instead of leaving its old value.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        MonoBehaviour* behaviour = scripts.Behaviour("References");
        Transform* transform = static_cast<Transform*>(
            CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        MonoObject* wrapper = ToMonoObject(GetOrCreateScriptingWrapper(transform));
        ASSERT_NE(wrapper, nullptr);
        MonoObject* instance = behaviour->GetInstance();
        mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "target"),
                             wrapper);
        std::vector<uint8_t> bytes = WriteObject(*behaviour);
        EXPECT_EQ(Words(bytes, kBehaviourPrefix), (std::vector<int32_t>{0, transform->GetInstanceID(), 0, 0}));

        MonoBehaviour* copy = scripts.Behaviour("References");
        ASSERT_EQ(ReadObject(bytes, *copy), bytes.size());
        EXPECT_EQ(Field<MonoObject*>(copy->GetInstance(), "target"), wrapper);

        // An object of another class than the field's leaves the field null.
        const int32_t scriptID = behaviour->GetScriptInstanceID();
        std::memcpy(bytes.data() + kBehaviourPrefix + 4, &scriptID, sizeof(scriptID));
        ASSERT_EQ(ReadObject(bytes, *copy), bytes.size());
        EXPECT_EQ(Field<MonoObject*>(copy->GetInstance(), "target"), nullptr);
    });
}
} // namespace

// The first word is the key count, 2 for a linear curve. The curve runs from value 1 at time 0 to
// 5 at time 2, so at time 1 it must give 1 + 4 / 2 = 3.
TEST(ScriptFieldSerialization, AnimationCurveFieldsStoreTheirNativeCurve)
{
    // A new Curved already has the same ramp, so its keys are cleared before reading; otherwise
    // the 3 could come from the initial value. At is static, so it is invoked without an object.
    // It takes the behaviour as a plain object pointer and the time by address, and its float
    // result comes back boxed.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kFieldSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Curved");
        const std::vector<uint8_t> bytes = WriteObject(*behaviour);
        // A missing curve is made (and written empty); the field after the curves follows them.
        EXPECT_NE(Field<MonoObject*>(behaviour->GetInstance(), "missing"), nullptr);
        const std::vector<int32_t> words = Words(bytes, kBehaviourPrefix);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.back(), 7);
        EXPECT_EQ(words[0], 2);

        MonoBehaviour* copy = scripts.Behaviour("Curved");
        MonoObject* ramp = Field<MonoObject*>(copy->GetInstance(), "ramp");
        MonoMethod* keys = mono_class_get_method_from_name(mono_object_get_class(ramp), "set_keys", 1);
        void* none[1] = {nullptr};
        mono_runtime_invoke(keys, ramp, none, nullptr);
        EXPECT_EQ(ReadObject(bytes, *copy), bytes.size());
        MonoMethod* at = mono_class_get_method_from_name(scripts.Class("", "Curved"), "At", 2);
        float time = 1.0f;
        void* args[2] = {copy->GetInstance(), &time};
        MonoObject* value = mono_runtime_invoke(at, nullptr, args, nullptr);
        ASSERT_NE(value, nullptr);
        EXPECT_FLOAT_EQ(*static_cast<float*>(mono_object_unbox(value)), 3.0f);

        TypeTree tree;
        GenerateTypeTree(*behaviour, tree);
        const TypeTree* node = TypeTree::FindChildByPath(tree, "ramp");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, "AnimationCurve");
        EXPECT_EQ(node->m_MetaFlag & 0x0800, 0x0800);
    });
}

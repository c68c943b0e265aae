// The conventions every managed math type shares: field layouts equal to the native types,
// tolerance == and != against exact Equals (NaN and signed zeros), hash codes, indexers, text.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <mono/metadata/attrdefs.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace
{
using namespace ManagedMath;

// Runs members of the managed math structs inside the embedded Mono runtime and compares the
// results with tables of expected values. Inputs for the types made only of floats travel as a
// four-float V4, since Vector2 and Vector3 need just its leading floats; Bounds, Ray and Color32
// have native mirrors of their own. That sharing holds only while managed and native layouts
// agree, which the layout test checks by reflection, so a failure there can explain failures
// elsewhere. Equality and hashing belong together: one test first confirms that Equals accepts a
// pair and then demands one hash for both.
class MathTypeConventions : public ManagedMathTest
{
};

// One expected instance field; type holds a MONO_TYPE_ code, such as MONO_TYPE_R4 for a float, and
// a nested struct counts simply as MONO_TYPE_VALUETYPE.
struct Field
{
    const char* name;
    int type;
};

// Size and order together pin the layout down: when the size equals the sum of the fields there is
// no room for padding. Plane is a 12-byte vector followed by a 4-byte float, so 16.
TEST_F(MathTypeConventions, FieldLayoutsMatchTheNativeTypes)
{
    struct Case
    {
        const char* type;
        std::vector<Field> fields;
        int size;
    } cases[] = {
        {"Vector2", {{"x", MONO_TYPE_R4}, {"y", MONO_TYPE_R4}}, 8},
        {"Vector3", {{"x", MONO_TYPE_R4}, {"y", MONO_TYPE_R4}, {"z", MONO_TYPE_R4}}, 12},
        {"Vector4", {{"x", MONO_TYPE_R4}, {"y", MONO_TYPE_R4}, {"z", MONO_TYPE_R4}, {"w", MONO_TYPE_R4}}, 16},
        {"Quaternion", {{"x", MONO_TYPE_R4}, {"y", MONO_TYPE_R4}, {"z", MONO_TYPE_R4}, {"w", MONO_TYPE_R4}}, 16},
        {"Color", {{"r", MONO_TYPE_R4}, {"g", MONO_TYPE_R4}, {"b", MONO_TYPE_R4}, {"a", MONO_TYPE_R4}}, 16},
        {"Color32", {{"r", MONO_TYPE_U1}, {"g", MONO_TYPE_U1}, {"b", MONO_TYPE_U1}, {"a", MONO_TYPE_U1}}, 4},
        {"Rect",
         {{"m_XMin", MONO_TYPE_R4}, {"m_YMin", MONO_TYPE_R4}, {"m_Width", MONO_TYPE_R4}, {"m_Height", MONO_TYPE_R4}},
         16},
        {"Bounds", {{"m_Center", MONO_TYPE_VALUETYPE}, {"m_Extents", MONO_TYPE_VALUETYPE}}, 24},
        {"Ray", {{"m_Origin", MONO_TYPE_VALUETYPE}, {"m_Direction", MONO_TYPE_VALUETYPE}}, 24},
        {"Plane", {{"m_Normal", MONO_TYPE_VALUETYPE}, {"m_Distance", MONO_TYPE_R4}}, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        MonoClass* klass = MonoTestRuntime::Get().FindClass(c.type);
        ASSERT_NE(klass, nullptr);
        EXPECT_TRUE(mono_class_is_valuetype(klass));
        uint32_t align = 0;
        EXPECT_EQ(c.size, mono_class_value_size(klass, &align));

        std::vector<MonoClassField*> fields;
        void* iter = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iter))
            if (!(mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC))
                fields.push_back(field);
        ASSERT_EQ(c.fields.size(), fields.size());
        // Mono counts a field's offset from the start of the boxed object, header included, so the
        // test compares only the order of the offsets, not absolute positions. Starting at -1 lets
        // the first field pass at any offset.
        int previousOffset = -1;
        for (size_t i = 0; i < fields.size(); ++i)
        {
            EXPECT_STREQ(c.fields[i].name, mono_field_get_name(fields[i]));
            EXPECT_EQ(c.fields[i].type, mono_type_get_type(mono_field_get_type(fields[i])));
            int offset = static_cast<int>(mono_field_get_offset(fields[i]));
            EXPECT_GT(offset, previousOffset);
            previousOffset = offset;
        }
    }
}

// The three results are stored separately because none follows from another: a NaN component makes
// both == and != false for the vector types while Equals is true.
struct EqualityCase
{
    const char* type;
    float a[4];
    float b[4];
    bool equal, notEqual, equals;
};

TEST_F(MathTypeConventions, ToleranceOperatorsAgainstExactEquals)
{
    // The vector rows bracket the tolerance: a difference of 0.000003 still counts as equal,
    // 0.00002 in a Vector3 does not. Components left out of a row are zero. For the quaternions
    // the dot product is 2 for the scaled pair and -1 for the negated one, so only the first
    // passes.
    const EqualityCase cases[] = {
        {"Vector3", {1, 2, 3}, {1.000003f, 2, 3}, true, false, false},
        {"Vector3", {1, 2, 3}, {1.00002f, 2, 3}, false, true, false},
        {"Vector3", {kNaN, 0, 0}, {kNaN, 0, 0}, false, false, true},
        {"Vector3", {0, 0, 0}, {-0.0f, 0, 0}, true, false, true},
        {"Vector3", {1, 2, 3}, {1, 2, 3}, true, false, true},
        {"Vector2", {1, 1}, {1.000003f, 1}, true, false, false},
        {"Vector2", {1, 1}, {1.0001f, 1}, false, true, false},
        {"Vector2", {0, kNaN}, {0, kNaN}, false, false, true},
        {"Vector4", {1, 2, 3, 4}, {1.000003f, 2, 3, 4}, true, false, false},
        {"Vector4", {1, 2, 3, kNaN}, {1, 2, 3, kNaN}, false, false, true},
        {"Color", {0.5f, 0.5f, 0.5f, 1}, {0.500003f, 0.5f, 0.5f, 1}, true, false, false},
        {"Color", {kNaN, 0, 0, 1}, {kNaN, 0, 0, 1}, false, false, true},
        // Quaternions compare their raw dot product: q and -q differ, scale passes.
        {"Quaternion", {0, 0, 0, 1}, {0, 0, 0, -1}, false, true, false},
        {"Quaternion", {0, 0, 0, 2}, {0, 0, 0, 1}, true, false, false},
        {"Quaternion", {0, 0, 0, 1}, {0, 0, 0.0009f, 1}, true, false, false},
        {"Quaternion", {0, 0, 0, kNaN}, {0, 0, 0, kNaN}, false, false, true},
        // Rect compares exactly, and != is the negation of ==.
        {"Rect", {0, 0, 1, 1}, {0, 0, 1.000001f, 1}, false, true, false},
        {"Rect", {kNaN, 0, 1, 1}, {kNaN, 0, 1, 1}, false, true, true},
        {"Rect", {-0.0f, 0, 1, 1}, {0, 0, 1, 1}, true, false, true},
    };
    for (const EqualityCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.a[0]) + " vs " + std::to_string(c.b[0]));
        V4 a{c.a[0], c.a[1], c.a[2], c.a[3]};
        V4 b{c.b[0], c.b[1], c.b[2], c.b[3]};
        const std::string t = c.type;
        EXPECT_EQ(c.equal, Call<bool>(t + ":op_Equality(" + t + "," + t + ")", a, b));
        EXPECT_EQ(c.notEqual, Call<bool>(t + ":op_Inequality(" + t + "," + t + ")", a, b));
        EXPECT_EQ(c.equals, CallOn<bool>(t + ":Equals(object)", a, Box(c.type, b)));
    }
}

TEST_F(MathTypeConventions, EqualsRejectsNullAndOtherTypes)
{
    V4 v{1, 2, 3, 4};
    MonoObject* null = nullptr;
    for (const char* type : {"Vector2", "Vector3", "Vector4", "Quaternion", "Color", "Rect", "Bounds"})
    {
        SCOPED_TRACE(type);
        const std::string equals = std::string(type) + ":Equals(object)";
        // The leading floats are 1, 2, 3, 4, just as in v, so matching leading values alone must
        // not make the comparison with a boxed Vector4 succeed.
        BoundsF box{{1, 2, 3}, {4, 0, 0}};
        // A Bounds is 24 bytes and v only 16, so it needs a self pointer of its own.
        void* self = std::string(type) == "Bounds" ? static_cast<void*>(&box) : static_cast<void*>(&v);
        EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(InvokeRaw(equals, self, null))));
        // Same fields, different type: a Vector4 is not a Quaternion.
        MonoObject* other = Box(std::string(type) == "Vector4" ? "Quaternion" : "Vector4", v);
        EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(InvokeRaw(equals, self, other))));
    }
}

TEST_F(MathTypeConventions, BoundsCompareCentreAndExtentsWithTheVectorTolerance)
{
    BoundsF a{{0, 0, 0}, {1, 1, 1}};
    BoundsF close{{0.000001f, 0, 0}, {1, 1, 1}};
    BoundsF nan{{kNaN, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(Call<bool>("Bounds:op_Equality(Bounds,Bounds)", a, close));
    EXPECT_FALSE(Call<bool>("Bounds:op_Inequality(Bounds,Bounds)", a, close));
    EXPECT_FALSE(CallOn<bool>("Bounds:Equals(object)", a, Box("Bounds", close)));
    EXPECT_FALSE(Call<bool>("Bounds:op_Equality(Bounds,Bounds)", nan, nan));
    // With NaN the != of Bounds is true, so here it is the negation of ==; for Vector3 both
    // operators are false on such input.
    EXPECT_TRUE(Call<bool>("Bounds:op_Inequality(Bounds,Bounds)", nan, nan));
    EXPECT_TRUE(CallOn<bool>("Bounds:Equals(object)", nan, Box("Bounds", nan)));
}

// Rows with a single nonzero component expose the shift each one gets before they are combined.
// The bits of 1.0f are 0x3F800000: unshifted for the first, shifted left by 2 for the second
// (0xFE000000), right by 2 for the third (0x0FE00000) and right by 1 for the fourth (0x1FC00000).
// Minus one, 0xBF800000, becomes 0xEFE00000, which shows that the right shift copies the sign bit.
// Rect takes its fields in the order x, width, y, height.
TEST_F(MathTypeConventions, HashCodesCombineTheRawFloatBits)
{
    struct Case
    {
        const char* type;
        float v[4];
        std::uint32_t hash;
    } cases[] = {
        {"Vector2", {1, 0}, 0x3F800000},         {"Vector2", {0, 1}, 0xFE000000},
        {"Vector3", {1, 0, 0}, 0x3F800000},      {"Vector3", {0, 1, 0}, 0xFE000000},
        {"Vector3", {0, 0, -1}, 0xEFE00000},     {"Vector3", {0, 0, 1}, 0x0FE00000},
        {"Vector4", {0, 0, 0, 1}, 0x1FC00000},   {"Vector4", {0, 0, -1, 0}, 0xEFE00000},
        {"Quaternion", {0, 0, 0, 1}, 0x1FC00000}, {"Quaternion", {0, 1, 0, 0}, 0xFE000000},
        {"Color", {0, 0, 0, 1}, 0x1FC00000},     {"Color", {1, 0, 0, 0}, 0x3F800000},
        {"Rect", {1, 0, 0, 0}, 0x3F800000},      {"Rect", {0, 0, 1, 0}, 0xFE000000},
        {"Rect", {0, 1, 0, 0}, 0x0FE00000},      {"Rect", {0, 0, 0, 1}, 0x1FC00000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.v[0]) + " " + std::to_string(c.v[1]) + " " +
                     std::to_string(c.v[2]) + " " + std::to_string(c.v[3]));
        V4 v{c.v[0], c.v[1], c.v[2], c.v[3]};
        EXPECT_EQ(static_cast<int>(c.hash), CallOn<int>(std::string(c.type) + ":GetHashCode()", v));
    }

    // A colour hashes as the vector with the same components.
    V4 colour{0.25f, 0.5f, 0.75f, 1};
    EXPECT_EQ(CallOn<int>("Vector4:GetHashCode()", colour), CallOn<int>("Color:GetHashCode()", colour));
    // Bounds: hash(center) xor (hash(extents) << 2).
    BoundsF box{{1, 0, 0}, {0, 1, 0}};
    V3 center{1, 0, 0}, extents{0, 1, 0};
    // Here the centre gives 0x3F800000 and the extents 0xFE000000, which becomes 0xF8000000 when
    // shifted in 32 bits; the xor is 0xC7800000.
    EXPECT_EQ(CallOn<int>("Vector3:GetHashCode()", center) ^ (CallOn<int>("Vector3:GetHashCode()", extents) << 2),
              CallOn<int>("Bounds:GetHashCode()", box));
}

// Values that Equals calls equal must hash alike, or hashed collections lose them: both zeros
// and every NaN pattern share one hash.
TEST_F(MathTypeConventions, ValuesThatAreEqualHashAlike)
{
    // The sign bit and the lowest payload bit are set, so a hash over unnormalised bits would tell
    // it from a NaN with a different pattern.
    const float otherNaN = FromBits(0xFFC00001);
    struct Case
    {
        const char* type;
        float a[4];
        float b[4];
    } cases[] = {
        {"Vector3", {0, 0, 0}, {-0.0f, -0.0f, -0.0f}},
        {"Vector2", {-0.0f, 1}, {0, 1}},
        {"Vector4", {kNaN, 0, 0, 0}, {otherNaN, 0, 0, 0}},
        {"Quaternion", {0, 0, -0.0f, 1}, {0, 0, 0, 1}},
        {"Color", {0, kNaN, 0, 1}, {0, otherNaN, 0, 1}},
        {"Rect", {-0.0f, 0, kNaN, 1}, {0, 0, otherNaN, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        V4 a{c.a[0], c.a[1], c.a[2], c.a[3]};
        V4 b{c.b[0], c.b[1], c.b[2], c.b[3]};
        const std::string t = c.type;
        // Equality is the precondition of the hash rule, so a pair that Equals rejects ends the
        // test instead of giving a meaningless comparison.
        ASSERT_TRUE(CallOn<bool>(t + ":Equals(object)", a, Box(c.type, b)));
        EXPECT_EQ(CallOn<int>(t + ":GetHashCode()", a), CallOn<int>(t + ":GetHashCode()", b));
    }
}

TEST_F(MathTypeConventions, IndexersReachFieldsInOrderAndRejectOtherIndexes)
{
    struct Case
    {
        const char* type;
        int count;
    } cases[] = {{"Vector2", 2}, {"Vector3", 3}, {"Vector4", 4}, {"Quaternion", 4}, {"Color", 4}};
    std::map<std::string, std::string> messages;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const std::string t = c.type;
        V4 v{10, 20, 30, 40};
        for (int i = 0; i < c.count; ++i)
        {
            // The getter has to run before the setter overwrites the element: at i = 1 it reads 20
            // and the setter then stores -1.
            EXPECT_EQ(10.0f * (i + 1), CallOn<float>(t + ":get_Item(int)", v, i));
            CallOn<void>(t + ":set_Item(int,single)", v, i, -1.0f * i);
            // Reading v directly shows that the setter wrote through the self pointer into the
            // caller's storage and hit the field at that position.
            EXPECT_EQ(-1.0f * i, (&v.x)[i]);
        }
        V4 before = v;
        // One below the range, the first index past it and one far away. For Vector2 the index 2
        // would land on the third float of v, still inside the buffer.
        for (int bad : {-1, c.count, 1000})
        {
            SCOPED_TRACE(bad);
            auto [name, message] = ExceptionWithMessage(t + ":get_Item(int)", &v, bad);
            EXPECT_EQ("IndexOutOfRangeException", name);
            messages[t] = message;
            float value = 5.0f;
            EXPECT_EQ("IndexOutOfRangeException", ExceptionOf(t + ":set_Item(int,single)", &v, bad, value));
            // All 16 bytes are compared, so a stray write past the end of a shorter type is
            // noticed as well.
            EXPECT_EQ(0, std::memcmp(&before, &v, sizeof(v)));
        }
    }
    // Vector3 and Color share their text; the other three have texts of their own.
    EXPECT_EQ(messages["Vector3"], messages["Color"]);
    std::set<std::string> distinct{messages["Vector2"], messages["Vector3"], messages["Vector4"], messages["Quaternion"]};
    EXPECT_EQ(4u, distinct.size());
    for (const auto& [type, message] : messages)
        EXPECT_FALSE(message.empty()) << type;
}

TEST_F(MathTypeConventions, TextListsTheFieldsInOrder)
{
    struct Case
    {
        const char* type;
        float v[4];
        const char* formatted;
    } cases[] = {
        {"Vector2", {1, 2}, "(1, 2)"},
        {"Vector3", {1, 2, 3}, "(1, 2, 3)"},
        {"Vector4", {1, 2, 3, 4}, "(1, 2, 3, 4)"},
        {"Quaternion", {1, 2, 3, 4}, "(1, 2, 3, 4)"},
        {"Color", {1, 2, 3, 4}, "RGBA(1, 2, 3, 4)"},
        {"Rect", {1, 2, 3, 4}, "(x:1, y:2, width:3, height:4)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        V4 v{c.v[0], c.v[1], c.v[2], c.v[3]};
        // F0 prints no decimals, which keeps the expected strings short and free of a decimal
        // separator.
        MonoString* format = mono_string_new(MonoTestRuntime::Get().Domain(), "F0");
        EXPECT_EQ(c.formatted, Text(InvokeRaw(std::string(c.type) + ":ToString(string)", &v, format)));
        EXPECT_EQ(nullptr, m_Exception);
    }
    Col32 bytes{1, 2, 3, 255};
    EXPECT_EQ("RGBA(1, 2, 3, 255)", Text(InvokeRaw("Color32:ToString()", &bytes)));
    BoundsF box{{1, 2, 3}, {4, 5, 6}};
    MonoString* format = mono_string_new(MonoTestRuntime::Get().Domain(), "F0");
    EXPECT_EQ("Center: (1, 2, 3), Extents: (4, 5, 6)", Text(InvokeRaw("Bounds:ToString(string)", &box, format)));
    EXPECT_EQ(nullptr, m_Exception);
    RayF ray{{1, 2, 3}, {0, 0, 1}};
    EXPECT_EQ("Origin: (1, 2, 3), Dir: (0, 0, 1)", Text(InvokeRaw("Ray:ToString(string)", &ray, format)));
}
} // namespace

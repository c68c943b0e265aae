// The math area's internal-call table against the extern members of TovakEngine.dll: every
// native member of the math types has exactly one registration under its own name.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <mono/metadata/attrdefs.h>

#include <set>
#include <string>

#include "Runtime/ExportGenerated/MathBindings.h"

namespace
{
using namespace ManagedMath;

class MathBindings : public ManagedMathTest
{
};

TEST_F(MathBindings, TableCoversEveryExternMemberOfTheMathTypes)
{
    std::set<std::string> registered;
    for (const ScriptingInternalCall& call : GetMathInternalCalls())
    {
        EXPECT_NE(call.function, nullptr) << call.name;
        EXPECT_TRUE(registered.insert(call.name).second) << "registered twice: " << call.name;
    }
    EXPECT_EQ(31u, registered.size());

    std::set<std::string> externs;
    for (const char* type : {"Vector2", "Vector3", "Vector4", "Quaternion", "Color", "Color32", "Rect", "Bounds", "Ray",
                             "Plane", "Mathf", "Matrix4x4"})
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(type);
        ASSERT_NE(klass, nullptr) << type;
        void* iter = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iter))
        {
            uint32_t implFlags = 0;
            mono_method_get_flags(method, &implFlags);
            if (implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL)
                externs.insert(std::string("TovakEngine.") + type + "::" + mono_method_get_name(method));
        }
    }
    EXPECT_EQ(registered, externs);
}

// One call per result shape crossing the native boundary: float, int, bool (one byte), Vector3 and
// Quaternion by value, out parameters, and values rewritten in place through ref.
TEST_F(MathBindings, EveryResultShapeCrossesTheBoundary)
{
    EXPECT_BITS_EQ(1.0f, Call<float>("Mathf:GammaToLinearSpace(single)", 1.0f));
    EXPECT_EQ(16, Call<int>("Mathf:NextPowerOfTwo(int)", 9));
    EXPECT_TRUE(Call<bool>("Mathf:IsPowerOfTwo(int)", 64));
    EXPECT_FALSE(Call<bool>("Mathf:IsPowerOfTwo(int)", 65));
    V3 slerped = Call<V3>("Vector3:Slerp(Vector3,Vector3,single)", V3{1, 2, 3}, V3{1, 2, 3}, 0.5f);
    EXPECT_V3_BITS(1.0f, 2.0f, 3.0f, slerped);
    Quat inverse = Call<Quat>("Quaternion:Inverse(Quaternion)", Quat{1, 2, 3, 4});
    EXPECT_BITS_EQ(-1.0f, inverse.x);
    EXPECT_BITS_EQ(-2.0f, inverse.y);
    EXPECT_BITS_EQ(-3.0f, inverse.z);
    EXPECT_BITS_EQ(4.0f, inverse.w);
    Quat q{0, 0, 0, 1};
    float angle = -1;
    V3 axis{};
    CallOn<void>("Quaternion:ToAxisAngle(Vector3&,single&)", q, &axis, &angle);
    EXPECT_BITS_EQ(0.0f, angle);
    EXPECT_V3_BITS(1.0f, 0.0f, 0.0f, axis);
    V3 normal{0, 3, 0}, tangent{1, 1, 0};
    Call<void>("Vector3:OrthoNormalize(Vector3&,Vector3&)", &normal, &tangent);
    EXPECT_V3_BITS(0.0f, 1.0f, 0.0f, normal);
    EXPECT_V3_BITS(1.0f, 0.0f, 0.0f, tangent);
}
} // namespace

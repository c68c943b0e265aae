// Internal calls that give back a value type, reached the two ways scripts and the runtime reach
// them: from managed code, and through the runtime's invoke path (reflection, native callers).
#include <gtest/gtest.h>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// "Class::Method" of every internal call in the image whose result is a value type of 9 to 16
// bytes: the size a native function returns in two registers.
std::vector<std::string> TwoRegisterStructReturningCalls(MonoImage* image)
{
    std::vector<std::string> found;
    const int types = mono_table_info_get_rows(mono_image_get_table_info(image, MONO_TABLE_TYPEDEF));
    for (int row = 1; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | static_cast<uint32_t>(row));
        void* iterator = nullptr;
        while (klass != nullptr)
        {
            MonoMethod* method = mono_class_get_methods(klass, &iterator);
            if (method == nullptr)
                break;
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            MonoType* result = mono_signature_get_return_type(mono_method_signature(method));
            if (mono_type_get_type(result) != MONO_TYPE_VALUETYPE)
                continue;
            MonoClass* resultClass = mono_class_from_mono_type(result);
            uint32_t alignment = 0;
            const int size = mono_class_value_size(resultClass, &alignment);
            if (!mono_class_is_enum(resultClass) && size > 8 && size <= 16)
                found.push_back(std::string(mono_class_get_name(klass)) + "::" + mono_method_get_name(method));
        }
    }
    return found;
}

TEST(StructReturnBindings, NoInternalCallReturnsATwoRegisterValueType)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        MonoImage* engine = mono_class_get_image(world.EngineClass("Object"));
        EXPECT_EQ(TwoRegisterStructReturningCalls(engine), std::vector<std::string>());
    });
}

const char kStructReturnShader[] = "Shader \"StructReturns\" { Properties {\n"
                                   " _Color (\"Main Color\", Color) = (0.5,0.25,0.125,1)\n"
                                   "} SubShader { Pass { } } }";

// One binding: reached first through the invoke path (nothing has compiled a managed caller of it
// yet), then through a managed member that calls it; both give the same bytes. Rows without a
// managed caller compare with what the engine itself answers.
struct StructReturnRow
{
    const char* invoke;
    MonoObject* invokeSelf;
    std::vector<void*> invokeArguments;
    const char* managed;
    MonoObject* managedSelf;
    std::vector<void*> managedArguments;
    size_t size;
    std::function<void(const float*)> check;
};

// The managed type of a 16-byte result, by the class that declares the call.
std::string OutSlotTypeOf(const std::string& declared)
{
    if (declared.starts_with("TovakEngine.Material:"))
        return "TovakEngine.Color&";
    return "TovakEngine.Quaternion&";
}

TEST(StructReturnBindings, InvokePathAndManagedCallsGiveTheSameValue)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        RecordingGfxDevice device;
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        SetManagerInContext(kScriptMapper, NewTestObject<ScriptMapper>());

        MonoObject* material = mono_object_new(world.Domain(), world.EngineClass("Material"));
        MonoString* shaderText = world.String(kStructReturnShader);
        ASSERT_FALSE(world.Call("TovakEngine.Material:.ctor(string)", material, {shaderText}).Raised());
        MonoString* colorName = world.String("_Color");
        float matrix[16];
        for (int i = 0; i < 16; ++i)
            matrix[i] = static_cast<float>(i) * 0.5f - 2.0f;
        MonoString* matrixName = world.String("_Skew");
        ASSERT_FALSE(world.Call("TovakEngine.Material:SetMatrix(string,TovakEngine.Matrix4x4)", material,
                                {matrixName, matrix})
                         .Raised());

        Transform* transform = GetTransformOf(*world.MakeGameObject("moved"));
        transform->SetLocalPosition(Vector3f(1.0f, -2.0f, 3.0f));
        transform->SetLocalRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
        transform->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
        MonoObject* transformWrapper = world.Wrap(transform);

        float angle = 30.0f, t = 0.25f, radians = 0.5f, magnitude = 1.0f;
        float axis[3] = {0.0f, 1.0f, 0.0f}, other[3] = {1.0f, 0.0f, 0.5f}, point[3] = {0.5f, 1.5f, -1.0f};
        float from[4] = {0.0f, 0.0f, 0.0f, 1.0f}, to[4] = {0.0f, 0.38268343f, 0.0f, 0.92387953f};
        const Vector3f acceleration = GetCurrentAcceleration();
        // The scripts' generator starts from the clock; a fixed seed makes the draws the same each run.
        GetScriptingRandomGenerator().SetSeed(5);
        // The draws' arithmetic is single precision: each product, sum, root and quotient rounds by at
        // most u = 2^-24 (half of FLT_EPSILON), and cosf and sinf lie within one unit in the last
        // place (2u). The lengths below are taken in double, so the check adds no rounding of its own.
        // - onUnitSphere: the squared length is 1 - z*z*d1 + (1 - z*z) * (d2 + 2*d3 + 2*g + 2*d4)
        //   (d1 the square, d2 the difference, d3 the root, g the cosine or sine, d4 the product), at
        //   most 9u off 1, so the length is within 4.5u of 1.
        // - insideUnitSphere: that point times u3^0.33333334, which never rounds above 1, with one
        //   more rounding of each product: at most 1 + 5.5u.
        // - rotation: the sum of four squares rounds by at most 4u, the root by u and each quotient
        //   by u, so the squared length is within 8u of 1 and the length within 4u.
        // Each bound takes another 0.5u for the terms of second order.
        constexpr double u = std::numeric_limits<float>::epsilon() / 2.0;
        const auto lengthWithin = [](int count, double lowest, double highest) {
            return [count, lowest, highest](const float* v) {
                double sum = 0.0;
                for (int i = 0; i < count; ++i)
                    sum += static_cast<double>(v[i]) * static_cast<double>(v[i]);
                const double length = std::sqrt(sum);
                EXPECT_LE(length, highest);
                EXPECT_GE(length, lowest);
            };
        };

        const StructReturnRow rows[] = {
            {"TovakEngine.Material:GetColor(string)", material, {colorName}, "TovakEngine.Material:GetVector(string)",
             material, {colorName}, 16, nullptr},
            {"TovakEngine.Material:GetMatrix(string)", material, {matrixName}, nullptr, nullptr, {}, 64,
             [&](const float* v) { EXPECT_EQ(std::memcmp(v, matrix, sizeof(matrix)), 0); }},
            {"TovakEngine.Quaternion:INTERNAL_CALL_AngleAxis(single,TovakEngine.Vector3&)", nullptr, {&angle, axis},
             "TovakEngine.Quaternion:AngleAxis(single,TovakEngine.Vector3)", nullptr, {&angle, axis}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_AxisAngle(TovakEngine.Vector3&,single)", nullptr,
             {axis, &radians}, "TovakEngine.Quaternion:AxisAngle(TovakEngine.Vector3,single)", nullptr,
             {axis, &radians}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_FromToRotation(TovakEngine.Vector3&,TovakEngine.Vector3&)",
             nullptr, {axis, other}, "TovakEngine.Quaternion:FromToRotation(TovakEngine.Vector3,TovakEngine.Vector3)",
             nullptr, {axis, other}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_LookRotation(TovakEngine.Vector3&,TovakEngine.Vector3&)", nullptr,
             {other, axis}, "TovakEngine.Quaternion:LookRotation(TovakEngine.Vector3,TovakEngine.Vector3)", nullptr,
             {other, axis}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_Slerp(TovakEngine.Quaternion&,TovakEngine.Quaternion&,single)",
             nullptr, {from, to, &t},
             "TovakEngine.Quaternion:Slerp(TovakEngine.Quaternion,TovakEngine.Quaternion,single)", nullptr,
             {from, to, &t}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_UnclampedSlerp(TovakEngine.Quaternion&,TovakEngine.Quaternion&,"
             "single)",
             nullptr, {from, to, &t},
             "TovakEngine.Quaternion:UnclampedSlerp(TovakEngine.Quaternion,TovakEngine.Quaternion,single)", nullptr,
             {from, to, &t}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_Lerp(TovakEngine.Quaternion&,TovakEngine.Quaternion&,single)",
             nullptr, {from, to, &t},
             "TovakEngine.Quaternion:Lerp(TovakEngine.Quaternion,TovakEngine.Quaternion,single)", nullptr,
             {from, to, &t}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_Inverse(TovakEngine.Quaternion&)", nullptr, {to},
             "TovakEngine.Quaternion:Inverse(TovakEngine.Quaternion)", nullptr, {to}, 16, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_Internal_ToEulerRad(TovakEngine.Quaternion&)", nullptr, {to},
             "TovakEngine.Quaternion:ToEulerAngles(TovakEngine.Quaternion)", nullptr, {to}, 12, nullptr},
            {"TovakEngine.Quaternion:INTERNAL_CALL_Internal_FromEulerRad(TovakEngine.Vector3&)", nullptr, {other},
             "TovakEngine.Quaternion:EulerRotation(TovakEngine.Vector3)", nullptr, {other}, 16, nullptr},
            {"TovakEngine.Vector3:INTERNAL_CALL_Slerp(TovakEngine.Vector3&,TovakEngine.Vector3&,single)", nullptr,
             {axis, other, &t}, "TovakEngine.Vector3:Slerp(TovakEngine.Vector3,TovakEngine.Vector3,single)", nullptr,
             {axis, other, &t}, 12, nullptr},
            {"TovakEngine.Vector3:INTERNAL_CALL_RotateTowards(TovakEngine.Vector3&,TovakEngine.Vector3&,single,"
             "single)",
             nullptr, {axis, other, &radians, &magnitude},
             "TovakEngine.Vector3:RotateTowards(TovakEngine.Vector3,TovakEngine.Vector3,single,single)", nullptr,
             {axis, other, &radians, &magnitude}, 12, nullptr},
            {"TovakEngine.Transform:INTERNAL_CALL_TransformPoint(TovakEngine.Transform,TovakEngine.Vector3&)",
             nullptr, {transformWrapper, point}, "TovakEngine.Transform:TransformPoint(TovakEngine.Vector3)",
             transformWrapper, {point}, 12, nullptr},
            {"TovakEngine.Transform:INTERNAL_CALL_InverseTransformPoint(TovakEngine.Transform,TovakEngine.Vector3&)",
             nullptr, {transformWrapper, point}, "TovakEngine.Transform:InverseTransformPoint(TovakEngine.Vector3)",
             transformWrapper, {point}, 12, nullptr},
            {"TovakEngine.Transform:INTERNAL_CALL_TransformDirection(TovakEngine.Transform,TovakEngine.Vector3&)",
             nullptr, {transformWrapper, point}, "TovakEngine.Transform:TransformDirection(TovakEngine.Vector3)",
             transformWrapper, {point}, 12, nullptr},
            {"TovakEngine.Transform:INTERNAL_CALL_InverseTransformDirection(TovakEngine.Transform,"
             "TovakEngine.Vector3&)",
             nullptr, {transformWrapper, point},
             "TovakEngine.Transform:InverseTransformDirection(TovakEngine.Vector3)", transformWrapper, {point}, 12,
             nullptr},
            {"TovakEngine.Input:get_acceleration()", nullptr, {}, nullptr, nullptr, {}, 12,
             [&](const float* v) { EXPECT_EQ(std::memcmp(v, &acceleration, 12), 0); }},
            {"TovakEngine.Random:get_onUnitSphere()", nullptr, {}, nullptr, nullptr, {}, 12,
             lengthWithin(3, 1.0 - 5.0 * u, 1.0 + 5.0 * u)},
            {"TovakEngine.Random:get_insideUnitSphere()", nullptr, {}, nullptr, nullptr, {}, 12,
             lengthWithin(3, 0.0, 1.0 + 6.0 * u)},
            {"TovakEngine.Random:get_rotation()", nullptr, {}, nullptr, nullptr, {}, 16,
             lengthWithin(4, 1.0 - 4.5 * u, 1.0 + 4.5 * u)},
        };
        for (const StructReturnRow& row : rows)
        {
            const Outcome invoked = world.Call(row.invoke, row.invokeSelf, row.invokeArguments);
            ASSERT_FALSE(invoked.Raised()) << row.invoke << ": " << invoked.raised << " " << invoked.message;
            ASSERT_NE(invoked.result, nullptr) << row.invoke;
            const float* value = static_cast<const float*>(mono_object_unbox(invoked.result));
            if (row.check)
                row.check(value);
            // The internal call itself, through the invoke path, with its result slot.
            if (row.size <= 16)
            {
                const std::string declared = row.invoke;
                const std::string slotType = row.size == 12 ? "TovakEngine.Vector3&" : OutSlotTypeOf(declared);
                const std::string withSlot = declared.substr(0, declared.size() - 1) +
                                             (declared.ends_with("()") ? "" : ",") + slotType + ")";
                float slot[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
                std::vector<void*> arguments = row.invokeArguments;
                arguments.push_back(slot);
                const Outcome filled = world.Call(withSlot, row.invokeSelf, arguments);
                ASSERT_FALSE(filled.Raised()) << withSlot << ": " << filled.message;
                if (row.check == nullptr || row.managed != nullptr)
                {
                    for (size_t i = 0; i < row.size / sizeof(float); ++i)
                        EXPECT_EQ(slot[i], value[i]) << withSlot << " [" << i << "]";
                }
            }
            if (row.managed == nullptr)
                continue;
            const Outcome called = world.Call(row.managed, row.managedSelf, row.managedArguments);
            ASSERT_FALSE(called.Raised()) << row.managed << ": " << called.message;
            const float* expected = static_cast<const float*>(mono_object_unbox(called.result));
            for (size_t i = 0; i < row.size / sizeof(float); ++i)
                EXPECT_EQ(value[i], expected[i]) << row.invoke << " [" << i << "]";
        }
        SetGfxDevice(nullptr);
    });
}
} // namespace

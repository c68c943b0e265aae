#pragma once

// Drives the managed math types of TovakEngine.dll through mono_runtime_invoke: plain mirrors of
// their field layouts, and calls by full method description with arguments passed by address
// (a pointer argument is a ref/out parameter and is passed as it is).

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "tests/TestSupport/MonoTestRuntime.h"

namespace ManagedMath
{
struct V2
{
    float x, y;
};
struct V3
{
    float x, y, z;
};
struct V4
{
    float x, y, z, w;
};
struct Quat
{
    float x, y, z, w;
};
struct Col
{
    float r, g, b, a;
};
struct Col32
{
    std::uint8_t r, g, b, a;
};
struct RectF
{
    float x, y, width, height;
};
struct BoundsF
{
    V3 center, extents;
};
struct RayF
{
    V3 origin, direction;
};
struct PlaneF
{
    V3 normal;
    float distance;
};

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline std::uint32_t Bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

inline float FromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// "Vector3:Dot(Vector3,Vector3)" -> "TovakEngine.Vector3:Dot(TovakEngine.Vector3,TovakEngine.Vector3)":
// the math type names get their namespace, so tables stay readable.
inline std::string Describe(const std::string& shortDesc)
{
    static const char* const kTypes[] = {"Vector2", "Vector3", "Vector4", "Quaternion", "Color", "Color32",
                                         "Rect",    "Bounds",  "Ray",     "Plane",      "Mathf"};
    auto isIdentifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string out;
    size_t i = 0;
    while (i < shortDesc.size())
    {
        if (!isIdentifier(shortDesc[i]))
        {
            out += shortDesc[i++];
            continue;
        }
        size_t end = i;
        while (end < shortDesc.size() && isIdentifier(shortDesc[end]))
            ++end;
        std::string token = shortDesc.substr(i, end - i);
        bool afterDot = i > 0 && shortDesc[i - 1] == '.';
        for (const char* type : kTypes)
            if (!afterDot && token == type)
                out += "TovakEngine.";
        out += token;
        i = end;
    }
    return out;
}

template <typename T>
void* ArgPtr(T& value)
{
    return &value;
}
template <typename T>
void* ArgPtr(T*& pointer)
{
    return pointer;
}

// Fixture for the math suites: the shared runtime, method lookup, and the last call's exception.
class ManagedMathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        ASSERT_TRUE(runtime.Error().empty()) << runtime.Error();
    }

    // Invokes a static method (self null) or an instance method of a value type (self points at
    // its fields, which the call may change). Returns the boxed result; m_Exception holds a
    // managed exception, if any.
    template <typename... A>
    MonoObject* InvokeRaw(const std::string& desc, void* self, A&... args)
    {
        m_Exception = nullptr;
        MonoMethod* method = MonoTestRuntime::Get().FindMethod(Describe(desc));
        if (!method)
        {
            ADD_FAILURE() << "no managed method " << desc;
            return nullptr;
        }
        void* params[] = {ArgPtr(args)..., nullptr};
        return mono_runtime_invoke(method, self, params, &m_Exception);
    }

    template <typename R, typename... A>
    R Call(const std::string& desc, A... args)
    {
        MonoObject* result = InvokeRaw(desc, nullptr, args...);
        return Finish<R>(desc, result);
    }

    template <typename R, typename T, typename... A>
    R CallOn(const std::string& desc, T& self, A... args)
    {
        MonoObject* result = InvokeRaw(desc, &self, args...);
        return Finish<R>(desc, result);
    }

    // A new value built by one of its constructors.
    template <typename T, typename... A>
    T Construct(const std::string& desc, A... args)
    {
        T value{};
        CallOn<void>(desc, value, args...);
        return value;
    }

    // Class name of the exception the call raised; empty when it returned normally.
    template <typename... A>
    std::string ExceptionOf(const std::string& desc, void* self, A... args)
    {
        InvokeRaw(desc, self, args...);
        MonoObject* exception = m_Exception;
        m_Exception = nullptr;
        return exception ? mono_class_get_name(mono_object_get_class(exception)) : "";
    }

    // The exception the call raised (class name and message); empty name when it returned.
    template <typename... A>
    std::pair<std::string, std::string> ExceptionWithMessage(const std::string& desc, void* self, A... args)
    {
        InvokeRaw(desc, self, args...);
        MonoObject* exception = m_Exception;
        m_Exception = nullptr;
        if (!exception)
            return {};
        MonoClass* klass = mono_object_get_class(exception);
        std::string message;
        if (MonoProperty* property = mono_class_get_property_from_name(klass, "Message"))
        {
            MonoObject* text = mono_property_get_value(property, exception, nullptr, nullptr);
            if (text)
            {
                char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
                message = utf8;
                mono_free(utf8);
            }
        }
        return {mono_class_get_name(klass), message};
    }

    // A boxed copy of a value of the named math type, for object parameters.
    template <typename T>
    MonoObject* Box(const char* typeName, T value)
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(typeName);
        EXPECT_NE(klass, nullptr) << typeName;
        return klass ? mono_value_box(MonoTestRuntime::Get().Domain(), klass, &value) : nullptr;
    }

    // The text a managed string result holds.
    std::string Text(MonoObject* result)
    {
        if (!result)
            return "<null>";
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
        std::string text = utf8;
        mono_free(utf8);
        return text;
    }

    MonoObject* m_Exception = nullptr;

private:
    template <typename R>
    R Finish(const std::string& desc, MonoObject* result)
    {
        if (m_Exception)
            ADD_FAILURE() << desc << " raised " << mono_class_get_name(mono_object_get_class(m_Exception));
        if constexpr (std::is_void_v<R>)
        {
            return;
        }
        else
        {
            if (!result)
                return R{};
            return *static_cast<R*>(mono_object_unbox(result));
        }
    }
};

inline std::string ToString(const V3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
} // namespace ManagedMath

#define EXPECT_BITS_EQ(expected, actual) EXPECT_EQ(ManagedMath::Bits(expected), ManagedMath::Bits(actual))
#define ASSERT_BITS_EQ(expected, actual) ASSERT_EQ(ManagedMath::Bits(expected), ManagedMath::Bits(actual))
#define EXPECT_V3_NEAR(ex, ey, ez, v, tolerance) \
    do                                           \
    {                                            \
        EXPECT_NEAR((ex), (v).x, (tolerance));   \
        EXPECT_NEAR((ey), (v).y, (tolerance));   \
        EXPECT_NEAR((ez), (v).z, (tolerance));   \
    } while (0)
#define EXPECT_V3_BITS(ex, ey, ez, v)  \
    do                                 \
    {                                  \
        EXPECT_BITS_EQ((ex), (v).x);   \
        EXPECT_BITS_EQ((ey), (v).y);   \
        EXPECT_BITS_EQ((ez), (v).z);   \
    } while (0)

#pragma once

#include "Runtime/BaseClasses/LabelledString.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

// How each field type is transferred and named. Every pass offers the same operations
// (Transfer, TransferBasicData, TransferSTLStyleArray, TransferPPtr, Align, SetVersion,
// AddMetaFlag), so one field list serves all four passes.
//
// kIsBasicType: copied as its bytes by the binary passes (a leaf in type trees).
// kMayContainPPtr: the remap pass has to visit it.
template <class T>
struct SerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = true;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
struct BasicSerializeTraits
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMayContainPPtr = false;
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define TOVAK_BASIC_SERIALIZE_TRAITS(Type, Name)                            \
    template <>                                                             \
    struct SerializeTraits<Type> : BasicSerializeTraits<Type>               \
    {                                                                       \
        static const char* GetTypeString() { return Name; }                 \
    };

TOVAK_BASIC_SERIALIZE_TRAITS(float, "float")
TOVAK_BASIC_SERIALIZE_TRAITS(int, "int")
TOVAK_BASIC_SERIALIZE_TRAITS(unsigned int, "unsigned int")
TOVAK_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
TOVAK_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
TOVAK_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
TOVAK_BASIC_SERIALIZE_TRAITS(bool, "bool")
TOVAK_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
TOVAK_BASIC_SERIALIZE_TRAITS(char, "char")

#undef TOVAK_BASIC_SERIALIZE_TRAITS

// Fixed math types: fields, no references.
template <class T>
struct MathSerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
};

// Math types whose serialized bytes are their memory (the fields in member order, no padding):
// the binary passes may move one, or an array of them, as a single copy.
template <class T>
struct PlainMathSerializeTraits : MathSerializeTraits<T>
{
    static constexpr bool kIsPlainData = true;
};

template <>
struct SerializeTraits<Vector2f> : PlainMathSerializeTraits<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kSmallFloatVector);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <>
struct SerializeTraits<Vector3f> : PlainMathSerializeTraits<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kSmallFloatVector);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <>
struct SerializeTraits<Vector4f> : PlainMathSerializeTraits<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kSmallFloatVector);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
struct SerializeTraits<Quaternionf> : PlainMathSerializeTraits<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kSmallFloatVector);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
struct SerializeTraits<Rectf> : PlainMathSerializeTraits<Rectf>
{
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template <>
struct SerializeTraits<ColorRGBAf> : PlainMathSerializeTraits<ColorRGBAf>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kSmallFloatVector);
        transfer.Transfer(data.r, "r", kMetaFlagHidden);
        transfer.Transfer(data.g, "g", kMetaFlagHidden);
        transfer.Transfer(data.b, "b", kMetaFlagHidden);
        transfer.Transfer(data.a, "a", kMetaFlagHidden);
    }
};

// Packed colour: one UInt32 whose bytes are r, g, b, a in memory order.
template <>
struct SerializeTraits<ColorRGBA32> : PlainMathSerializeTraits<ColorRGBA32>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        static_assert(sizeof(ColorRGBA32) == sizeof(uint32_t));
        transfer.TransferUInt32(reinterpret_cast<uint32_t&>(data), "rgba");
    }
};

// Written row by row: eRC is row R, column C of the column-major matrix.
template <>
struct SerializeTraits<Matrix4x4f> : MathSerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
    }
};

template <>
struct SerializeTraits<AABB> : PlainMathSerializeTraits<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

// Strings: SInt32 length, the bytes, then alignment to 4.
template <class Traits, class Allocator>
struct SerializeTraits<std::basic_string<char, Traits, Allocator>>
{
    using StringType = std::basic_string<char, Traits, Allocator>;
    using value_type = char;
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    static void Transfer(StringType& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
    }
};

// Sequences: SInt32 count "size", then each element "data"; 1-byte elements are followed by
// alignment to 4, larger ones are not.
template <class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage to serialize");
    using value_type = T;
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = SerializeTraits<T>::kMayContainPPtr;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        if constexpr (SerializeTraits<T>::kIsBasicType && sizeof(T) == 1)
            transfer.Align();
    }
};

// Sets: stored as a sequence in ascending order. A read empties the set first, so repeated
// elements in the stream collapse into one.
template <class T, class Compare, class Allocator>
struct SerializeTraits<std::set<T, Compare, Allocator>>
{
    using value_type = T;
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = SerializeTraits<T>::kMayContainPPtr;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    static void Transfer(std::set<T, Compare, Allocator>& data, TransferFunction& transfer)
    {
        // Elements of a set cannot be changed in place; the passes work on a sequence copy.
        std::vector<T> elements(data.begin(), data.end());
        transfer.TransferSTLStyleArray(elements);
        if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
        {
            data.clear();
            data.insert(elements.begin(), elements.end());
        }
    }
};

// Maps: stored as a sequence of (first, second) pairs in key order; a read replaces the map (a
// repeated key keeps its first entry).
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
    using value_type = std::pair<Key, Value>;
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = SerializeTraits<Key>::kMayContainPPtr || SerializeTraits<Value>::kMayContainPPtr;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    static void Transfer(std::map<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        std::vector<std::pair<Key, Value>> entries(data.begin(), data.end());
        transfer.TransferSTLStyleArray(entries);
        if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
        {
            data.clear();
            data.insert(entries.begin(), entries.end());
        }
    }
};

template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr =
        SerializeTraits<First>::kMayContainPPtr || SerializeTraits<Second>::kMayContainPPtr;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

template <class T>
struct SerializeTraits<PPtr<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = true;
    static const char* GetTypeString() { return PPtr<T>::GetTypeString().c_str(); }
    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// Types a binary pass may copy as their bytes, alone or as a block of elements: numbers (not bool,
// whose read maps any non-zero byte to true), records declared basic, and types whose traits say
// kIsPlainData.
template <class T>
constexpr bool IsBulkCopyable()
{
    if constexpr (requires { SerializeTraits<T>::kIsPlainData; })
        return SerializeTraits<T>::kIsPlainData;
    else
        return SerializeTraits<T>::kIsBasicType && !std::is_same_v<T, bool>;
}
template <class T>
constexpr bool kIsBulkCopyable = IsBulkCopyable<T>();

static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 && sizeof(Quaternionf) == 16 &&
                  sizeof(Rectf) == 16 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(AABB) == 24,
              "plain math types are copied as their bytes");

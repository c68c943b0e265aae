#pragma once

#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// String conversion between managed and native code. A null managed string reads as empty; a
// created string is never null (text that is null or not UTF-8 gives the empty string).
std::string ScriptingStringToUTF8(MonoString* string);
// The same UTF-8 text as a view that lives as long as this object. ASCII text of up to 256 units
// is copied into the object itself, so a short string is read without an allocation.
class ScriptingStringUTF8
{
public:
    explicit ScriptingStringUTF8(MonoString* string);
    ScriptingStringUTF8(const ScriptingStringUTF8&) = delete;
    ScriptingStringUTF8& operator=(const ScriptingStringUTF8&) = delete;

    std::string_view View() const { return m_InBuffer ? std::string_view(m_Buffer, m_Length) : m_Converted; }

private:
    static constexpr size_t kBufferUnits = 256;
    char m_Buffer[kBufferUnits];
    size_t m_Length = 0;
    bool m_InBuffer = false;
    std::string m_Converted;
};
std::string ScriptingStringToStdString(MonoString* string);
MonoString* NewScriptingStringOrEmpty(const char* text);
MonoString* CreateScriptingString(const char* text);
MonoString* CreateScriptingStringFromStd(const std::string& text);
MonoString* CreateScriptingStringFromBytes(const char* bytes, size_t length);
// Where a managed string keeps its length and its UTF-16 units, read inline by the bindings that
// compare or copy a string on every call. Checked against the runtime's own answers on a probe
// string once the runtime is up; until then, or should they disagree, the runtime is asked.
class ScriptingStringLayout
{
public:
    static uint32_t LengthOffset() { return ms_LengthOffset; }
    static uint32_t UnitsOffset() { return ms_UnitsOffset; }
    // Once the runtime has a domain; later calls do nothing.
    static void Initialize();

private:
    static uint32_t ms_LengthOffset;
    static uint32_t ms_UnitsOffset;
};
// The length of a non-null managed string, and its units.
inline size_t ScriptingStringLength(MonoString* string)
{
    if (const uint32_t offset = ScriptingStringLayout::LengthOffset(); offset != 0)
    {
        int32_t length;
        std::memcpy(&length, reinterpret_cast<const char*>(string) + offset, sizeof(length));
        return static_cast<size_t>(length);
    }
    return static_cast<size_t>(mono_string_length(string));
}
inline const uint16_t* ScriptingStringUnits(MonoString* string)
{
    if (const uint32_t offset = ScriptingStringLayout::UnitsOffset(); offset != 0)
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(string) + offset);
    return reinterpret_cast<const uint16_t*>(mono_string_chars(string));
}
// Copies the units as bytes while every one is ASCII; false at the first that is not. Inline:
// the property-name bindings run it on every call.
inline bool CopyAsciiFromUTF16(char* destination, const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = static_cast<char>(units[i]);
    }
    return true;
}
#if defined(__SSE2__)
namespace ScriptingStringCompare
{
// Bits left where a unit differs from its byte or the byte is not ASCII (a unit equal to its
// byte has the byte's high bit clear exactly when it is ASCII), for 16, 8 and 4 units at once.
[[gnu::always_inline]] inline __m128i Mismatch16(const uint16_t* units, const unsigned char* bytes)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)), _mm_unpacklo_epi8(b, zero));
    const __m128i high = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8)), _mm_unpackhi_epi8(b, zero));
    return _mm_or_si128(_mm_or_si128(low, high), _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0x80))));
}
[[gnu::always_inline]] inline __m128i Mismatch8(const uint16_t* units, const unsigned char* bytes)
{
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    return _mm_or_si128(_mm_xor_si128(u, _mm_unpacklo_epi8(b, _mm_setzero_si128())),
                        _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0x80))));
}
[[gnu::always_inline]] inline __m128i Mismatch4(const uint16_t* units, const unsigned char* bytes)
{
    int32_t four;
    std::memcpy(&four, bytes, sizeof(four));
    const __m128i b = _mm_cvtsi32_si128(four);
    const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
    return _mm_or_si128(_mm_xor_si128(u, _mm_unpacklo_epi8(b, _mm_setzero_si128())),
                        _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0x80))));
}
[[gnu::always_inline]] inline bool None(__m128i mismatch)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(mismatch, _mm_setzero_si128())) == 0xFFFF;
}
} // namespace ScriptingStringCompare
#endif
// True when the managed string (null as empty) holds exactly these bytes, every one ASCII: a
// setter given its current text compares and converts nothing. False for any non-ASCII text,
// which the caller converts as usual. With vectors, the last block overlaps the one before it,
// so that a short text costs one or two compares and no loop.
[[gnu::always_inline]] inline bool ScriptingStringIsAsciiText(MonoString* string, std::string_view text)
{
    const size_t length = string != nullptr ? ScriptingStringLength(string) : 0;
    if (length != text.size())
        return false;
    if (length == 0)
        return true;
    const uint16_t* units = ScriptingStringUnits(string);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__SSE2__)
    using namespace ScriptingStringCompare;
    if (length >= 16)
    {
        for (size_t i = 0; i + 16 < length; i += 16)
            if (!None(Mismatch16(units + i, bytes + i)))
                return false;
        return None(Mismatch16(units + length - 16, bytes + length - 16));
    }
    if (length >= 8)
        return None(_mm_or_si128(Mismatch8(units, bytes), Mismatch8(units + length - 8, bytes + length - 8)));
    if (length >= 4)
        return None(_mm_or_si128(Mismatch4(units, bytes), Mismatch4(units + length - 4, bytes + length - 4)));
#endif
    unsigned mismatch = 0;
    for (size_t i = 0; i < length; ++i)
        mismatch |= (units[i] ^ bytes[i]) | (units[i] & 0xFF80u);
    return mismatch == 0;
}
MonoArray* CreateScriptingStringArray(const std::vector<std::string>& strings);
std::string GetClassNameString(MonoClass* klass);
std::string GetClassNamespaceString(MonoClass* klass);

/*
 * Builds and reads a tagged value: each factory starts from an empty value, sets the kind and
 * fills the members that kind uses. Dates and real numbers share one member, so the number getters
 * check the kind before they read it. Set and Append leave a value of the wrong kind as it is
 * instead of converting it.
 */
#include "Platform/UIKit/PlatformValue.h"

#include <utility>

PlatformValue PlatformValue::Dictionary()
{
    PlatformValue value;
    value.m_Kind = kDictionary;
    return value;
}

PlatformValue PlatformValue::Array()
{
    PlatformValue value;
    value.m_Kind = kArray;
    return value;
}

PlatformValue PlatformValue::String(std::string text)
{
    PlatformValue value;
    value.m_Kind = kString;
    value.m_String = std::move(text);
    return value;
}

PlatformValue PlatformValue::Data(std::vector<uint8_t> bytes)
{
    PlatformValue value;
    value.m_Kind = kData;
    value.m_Data = std::move(bytes);
    return value;
}

PlatformValue PlatformValue::Date(double seconds)
{
    PlatformValue value;
    value.m_Kind = kDate;
    value.m_Real = seconds;
    return value;
}

// Stored as the integer 1 or 0, so only the type code tells a boolean from another number.
PlatformValue PlatformValue::Boolean(bool flag)
{
    return Integer(flag ? 1 : 0, 'c');
}

PlatformValue PlatformValue::Integer(int64_t number, char typeCode)
{
    PlatformValue value;
    value.m_Kind = kNumber;
    value.m_TypeCode = typeCode;
    value.m_Integer = number;
    return value;
}

PlatformValue PlatformValue::Real(double number, char typeCode)
{
    PlatformValue value;
    value.m_Kind = kNumber;
    value.m_TypeCode = typeCode;
    // This flag, not the type code, decides which member the number getters read.
    value.m_IsReal = true;
    value.m_Real = number;
    return value;
}

int64_t PlatformValue::GetIntegerValue() const
{
    if (m_Kind != kNumber)
        return 0;
    if (!m_IsReal)
        return m_Integer;
    // Out-of-range and NaN reals would be undefined to convert.
    if (!(m_Real > -9223372036854775808.0 && m_Real < 9223372036854775808.0))
        return 0;
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int64_t>(m_Real);
}

double PlatformValue::GetDoubleValue() const
{
    if (m_Kind != kNumber)
        return 0.0;
    return m_IsReal ? m_Real : static_cast<double>(m_Integer);
}

// A linear scan. The pointer leads into the entry list, so a later Set that adds a key may
// invalidate it.
const PlatformValue* PlatformValue::Find(const std::string& key) const
{
    for (const PlatformDictionaryEntry& entry : m_Entries)
        if (entry.key == key)
            return &entry.value;
    return nullptr;
}

// The value arrives as its own copy, so a dictionary can be stored inside itself without forming a
// cycle.
void PlatformValue::Set(const std::string& key, PlatformValue value)
{
    if (m_Kind != kDictionary)
        return;
    for (PlatformDictionaryEntry& entry : m_Entries)
        if (entry.key == key)
        {
            entry.value = std::move(value);
            return;
        }
    m_Entries.push_back({key, std::move(value)});
}

void PlatformValue::Append(PlatformValue value)
{
    if (m_Kind == kArray)
        m_Elements.push_back(std::move(value));
}

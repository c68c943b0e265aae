#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatformDictionaryEntry;

// A property-list value as the platform's collection, string, data, date and number objects
// hold it: what notification payloads and user information are made of. Copies are deep.
class PlatformValue
{
public:
    enum Kind
    {
        kNone,
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber,
    };

    PlatformValue() = default;
    static PlatformValue Dictionary();
    static PlatformValue Array();
    static PlatformValue String(std::string text);
    static PlatformValue Data(std::vector<uint8_t> bytes);
    // Seconds since 2001-01-01 00:00:00 UTC.
    static PlatformValue Date(double seconds);
    // Numbers carry the one-letter type code of what they were made from: "c" booleans, "i" and
    // "q" 32- and 64-bit integers, "f" and "d" floats and doubles.
    static PlatformValue Boolean(bool value);
    static PlatformValue Integer(int64_t value, char typeCode = 'q');
    static PlatformValue Real(double value, char typeCode = 'd');

    Kind GetKind() const { return m_Kind; }
    bool IsNone() const { return m_Kind == kNone; }

    // Strings and dates; empty and 0 for other kinds.
    const std::string& GetString() const { return m_String; }
    double GetDate() const { return m_Kind == kDate ? m_Real : 0.0; }
    const std::vector<uint8_t>& GetData() const { return m_Data; }

    // Numbers converted as the platform's number object converts them (reals truncate toward
    // zero); 0 for other kinds.
    char GetTypeCode() const { return m_TypeCode; }
    int64_t GetIntegerValue() const;
    double GetDoubleValue() const;
    bool GetBoolValue() const { return GetIntegerValue() != 0; }

    // Dictionaries: entries in insertion order, one per key; setting an existing key replaces
    // its value in place.
    const std::vector<PlatformDictionaryEntry>& GetEntries() const { return m_Entries; }
    const PlatformValue* Find(const std::string& key) const;
    void Set(const std::string& key, PlatformValue value);

    // Arrays.
    const std::vector<PlatformValue>& GetElements() const { return m_Elements; }
    void Append(PlatformValue value);

private:
    Kind m_Kind = kNone;
    char m_TypeCode = 0;
    bool m_IsReal = false;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_String;
    std::vector<uint8_t> m_Data;
    std::vector<PlatformValue> m_Elements;
    std::vector<PlatformDictionaryEntry> m_Entries;
};

struct PlatformDictionaryEntry
{
    std::string key;
    PlatformValue value;
};

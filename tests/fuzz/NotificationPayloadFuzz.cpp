// Remote-notification payloads on outside bytes: a small tag-length decoder makes a platform value
// tree of the bytes (at most 32 deep, sizes bounded by the input), which is parsed as a payload and
// planned as managed user information; bad kinds are dropped or refused, never a crash.

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/UIKit/PlatformValue.h"
#include "PlatformDependent/iPhonePlayer/NotificationRecords.h"
#include "PlatformDependent/iPhonePlayer/NotificationValueConversion.h"

#include <cstring>
#include <string>

namespace
{
constexpr int kMaxDecodeDepth = 32;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Byte(uint8_t& value)
    {
        if (m_At >= m_Size)
            return false;
        value = m_Data[m_At++];
        return true;
    }
    bool Bytes(size_t count, std::string& out)
    {
        if (m_Size - m_At < count)
            return false;
        out.assign(reinterpret_cast<const char*>(m_Data + m_At), count);
        m_At += count;
        return true;
    }
    bool Word(uint64_t& value)
    {
        std::string bytes;
        if (!Bytes(sizeof(value), bytes))
            return false;
        std::memcpy(&value, bytes.data(), sizeof(value));
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// Tags: 0 dictionary (count, then key length, key and value per entry), 1 array (count, values),
// 2 string and 3 data (length, bytes), 4 date (8 bytes of a double), 5 number (type code, 8 bytes).
bool Decode(Reader& reader, PlatformValue& value, int depth)
{
    uint8_t tag = 0;
    if (depth > kMaxDecodeDepth || !reader.Byte(tag))
        return false;
    uint8_t count = 0;
    std::string bytes;
    uint64_t word = 0;
    switch (tag % 6)
    {
    case 0:
        value = PlatformValue::Dictionary();
        if (!reader.Byte(count))
            return false;
        for (int i = 0; i < count % 16; ++i)
        {
            uint8_t length = 0;
            std::string key;
            PlatformValue item;
            if (!reader.Byte(length) || !reader.Bytes(length % 32, key) || !Decode(reader, item, depth + 1))
                return true;
            value.Set(key, std::move(item));
        }
        return true;
    case 1:
        value = PlatformValue::Array();
        if (!reader.Byte(count))
            return false;
        for (int i = 0; i < count % 16; ++i)
        {
            PlatformValue item;
            if (!Decode(reader, item, depth + 1))
                return true;
            value.Append(std::move(item));
        }
        return true;
    case 2:
    case 3:
        if (!reader.Byte(count) || !reader.Bytes(count % 64, bytes))
            return false;
        value = tag % 6 == 2 ? PlatformValue::String(bytes) : PlatformValue::Data({bytes.begin(), bytes.end()});
        return true;
    case 4:
    {
        if (!reader.Word(word))
            return false;
        double seconds = 0.0;
        std::memcpy(&seconds, &word, sizeof(seconds));
        value = PlatformValue::Date(seconds);
        return true;
    }
    default:
    {
        uint8_t code = 0;
        if (!reader.Byte(code) || !reader.Word(word))
            return false;
        if (code == 'f' || code == 'd')
        {
            double real = 0.0;
            std::memcpy(&real, &word, sizeof(real));
            value = PlatformValue::Real(real, static_cast<char>(code));
        }
        else
        {
            value = PlatformValue::Integer(static_cast<int64_t>(word), static_cast<char>(code));
        }
        return true;
    }
    }
}

// A plan holds no more entries or elements than the value it came from.
void CheckPlan(const PlatformValue& value, const ManagedValuePlan& plan)
{
    if (plan.kind == ManagedValuePlan::kHashtable)
    {
        TOVAK_FUZZ_CHECK(value.GetKind() == PlatformValue::kDictionary);
        TOVAK_FUZZ_CHECK(plan.entries.size() <= value.GetEntries().size());
    }
    if (plan.kind == ManagedValuePlan::kArrayList)
    {
        TOVAK_FUZZ_CHECK(value.GetKind() == PlatformValue::kArray);
        TOVAK_FUZZ_CHECK(plan.elements.size() <= value.GetElements().size());
    }
}
} // namespace

TOVAK_FUZZ_TARGET(notification_payload)
{
    Reader reader(data, size);
    PlatformValue payload;
    Decode(reader, payload, 0);
    const RemoteNotificationRecord record(payload);
    TOVAK_FUZZ_CHECK(record.userInfo.IsNone() || record.userInfo.GetKind() == PlatformValue::kDictionary);
    TOVAK_FUZZ_CHECK(record.userInfo.Find("aps") == nullptr);
    for (const PlatformValue* value : {static_cast<const PlatformValue*>(&payload), &record.userInfo})
    {
        ManagedValuePlan plan;
        if (PlanScriptingObject(*value, plan))
            CheckPlan(*value, plan);
    }
    return 0;
}

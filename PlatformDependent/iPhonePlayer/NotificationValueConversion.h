#pragma once

#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/UIKit/PlatformValue.h"

// The user information of notifications between platform values and managed values, both ways.
// A value that cannot be converted fails the whole conversion with kInvalidKeyValueTypeText and
// nothing raised: the binding releases what it holds, then raises.

constexpr const char* kInvalidKeyValueTypeText = "Invalid key/value type.";
// 2001-01-01 00:00:00 in the managed runtime's ticks.
constexpr std::int64_t kReferenceDateTicks = 631139040000000000;

// The managed value a platform value becomes, decided without the runtime (so bad input can be
// checked alone); BuildScriptingObject then makes it.
struct ManagedValuePlan
{
    struct Entry;
    enum Kind
    {
        kDropped, // a number of a type code the conversion does not take: the entry goes
        kHashtable,
        kArrayList,
        kString,
        kByteList,
        kDateTime, // ticks of unspecified kind
        kBoolean,
        kDouble,
        kSingle,
        kInt32,
        kInt64,
    };
    Kind kind = kDropped;
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::int64_t integer = 0;
    double real = 0.0;
    // A vector of pairs would need the plan complete where it is declared.
    std::vector<Entry> entries;
    std::vector<ManagedValuePlan> elements;
};

struct ManagedValuePlan::Entry
{
    std::string key;
    ManagedValuePlan plan;
};

// False for a kind that has no managed form (none) or a date outside the managed range.
bool PlanScriptingObject(const PlatformValue& value, ManagedValuePlan& plan);
// Null for a dropped value.
MonoObject* BuildScriptingObject(const ManagedValuePlan& plan);
// A dictionary, or none, as a new Hashtable (empty for none); false as above.
bool HashtableFromPlatformDictionary(const PlatformValue& dictionary, MonoObject*& hashtable);

// A managed dictionary, list, string, date or number as a platform value; null gives none (the
// caller skips it). False for anything else, a non-string key or a list of bytes holding another kind.
bool PlatformValueFromScriptingObject(MonoObject* object, PlatformValue& value);

/*
 * Converts values between PlatformValue trees and managed objects of the Mono runtime. Towards
 * managed there are two steps: PlanScriptingObject checks the whole tree and writes a plain
 * ManagedValuePlan, then BuildScriptingObject creates the objects from it, so a refused value
 * fails before anything managed is made. The way back is one recursive pass in FromManaged, which
 * walks dictionaries and lists through their own enumerators. Both directions share the depth
 * limit and the date arithmetic. Resolved methods and direct entries are kept for class-library
 * classes only, because script classes can be unloaded.
 */
#include "PlatformDependent/iPhonePlayer/NotificationValueConversion.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// Deeper values are refused: a value holding itself would never end.
constexpr int kMaxDepth = 64;
// The last tick a managed DateTime can hold, a tick being 100 nanoseconds.
constexpr std::int64_t kMaxDateTimeTicks = 3155378975999999999;
// A DateTime packs its ticks into the low 62 bits and its kind into the top two.
constexpr std::uint64_t kDateTimeTicksMask = 0x3FFFFFFFFFFFFFFFull;
// The top bit is set in both encodings of a local time, so testing this one bit covers them.
constexpr std::uint64_t kDateTimeKindLocal = 0x8000000000000000ull;

// False refuses the whole tree. A value that merely has no managed form answers true with
// kDropped, and the container around it leaves it out and keeps its other entries.
bool Plan(const PlatformValue& value, ManagedValuePlan& plan, int depth)
{
    // The outermost value has depth 0, so a value nested 64 levels down is still accepted and one
    // at 65 is refused.
    if (depth > kMaxDepth)
        return false;
    switch (value.GetKind())
    {
    case PlatformValue::kDictionary:
        plan.kind = ManagedValuePlan::kHashtable;
        for (const PlatformDictionaryEntry& entry : value.GetEntries())
        {
            ManagedValuePlan item;
            if (!Plan(entry.value, item, depth + 1))
                return false;
            // The key goes together with its value, so a dropped number leaves no entry behind in
            // the table.
            if (item.kind != ManagedValuePlan::kDropped)
                plan.entries.push_back({entry.key, std::move(item)});
        }
        return true;
    case PlatformValue::kArray:
        plan.kind = ManagedValuePlan::kArrayList;
        for (const PlatformValue& element : value.GetElements())
        {
            ManagedValuePlan item;
            if (!Plan(element, item, depth + 1))
                return false;
            if (item.kind != ManagedValuePlan::kDropped)
                plan.elements.push_back(std::move(item));
        }
        return true;
    case PlatformValue::kString:
        plan.kind = ManagedValuePlan::kString;
        plan.text = value.GetString();
        return true;
    case PlatformValue::kData:
        // Bytes get a kind of their own, so that the plan can hold them as one block and not as
        // one item per byte.
        plan.kind = ManagedValuePlan::kByteList;
        plan.bytes = value.GetData();
        return true;
    case PlatformValue::kDate:
    {
        // Rounded to the nearest tick: a date written from a managed value comes back to the tick.
        const double scaled = std::round(value.GetDate() * 10000000.0);
        // Outside the managed date range the date has no managed form.
        if (!(scaled >= -static_cast<double>(kReferenceDateTicks) &&
              scaled <= static_cast<double>(kMaxDateTimeTicks - kReferenceDateTicks)))
            return false;
        // NaN cannot reach this point: it fails both compares of the negated test above. That
        // matters because the cast below is defined only for values that fit.
        plan.kind = ManagedValuePlan::kDateTime;
        // Moves the origin from the platform's reference date to the managed one. A date of 1.5
        // seconds is 15000000 ticks, added to kReferenceDateTicks.
        plan.integer = static_cast<std::int64_t>(scaled) + kReferenceDateTicks;
        return true;
    }
    case PlatformValue::kNumber:
        switch (value.GetTypeCode())
        {
        case 'c':
            // Type code 'c' is how the platform's numbers mark a boolean, so such a number becomes
            // a Boolean and not a small integer.
            plan.kind = ManagedValuePlan::kBoolean;
            plan.integer = value.GetBoolValue() ? 1 : 0;
            return true;
        case 'd':
            plan.kind = ManagedValuePlan::kDouble;
            plan.real = value.GetDoubleValue();
            return true;
        case 'f':
        {
            // Past the float range the value is infinite, as the platform's float is.
            const double real = value.GetDoubleValue();
            // BuildScriptingObject later casts this value to float, which C++ leaves undefined for
            // finite values out of range. So 1e39 becomes infinity here, while NaN fails both
            // compares and passes through as it is.
            const double largest = static_cast<double>(std::numeric_limits<float>::max());
            plan.kind = ManagedValuePlan::kSingle;
            plan.real = real > largest ? std::numeric_limits<double>::infinity()
                        : real < -largest ? -std::numeric_limits<double>::infinity()
                                          : real;
            return true;
        }
        case 'i':
            plan.kind = ManagedValuePlan::kInt32;
            plan.integer = value.GetIntegerValue();
            return true;
        case 'q':
            plan.kind = ManagedValuePlan::kInt64;
            plan.integer = value.GetIntegerValue();
            return true;
        // Numbers with other type codes are left out and do not spoil the values around them.
        default:
            plan.kind = ManagedValuePlan::kDropped;
            return true;
        }
    // Unlike a dropped number, a none value refuses the tree, also when it sits deep inside a
    // container.
    case PlatformValue::kNone:
        break;
    }
    return false;
}

// The class library's classes and methods the conversions use, looked up once: the class
// library stays loaded for the whole process.
struct ConversionClasses
{
    // A class that is not found stays null, and the methods and thunks below follow suit.
    // FromManaged tests the two interfaces before using them.
    MonoClass* dictionaryInterface = FindCorlibClass("System.Collections", "IDictionary");
    MonoClass* listInterface = FindCorlibClass("System.Collections", "IList");
    MonoClass* hashtable = FindCorlibClass("System.Collections", "Hashtable");
    MonoClass* arrayList = FindCorlibClass("System.Collections", "ArrayList");
    MonoClass* dateTime = FindCorlibClass("System", "DateTime");
    // The number is the parameter count, which picks the overload.
    MonoMethod* hashtableAdd = hashtable != nullptr ? mono_class_get_method_from_name(hashtable, "Add", 2) : nullptr;
    MonoMethod* arrayListAdd = arrayList != nullptr ? mono_class_get_method_from_name(arrayList, "Add", 1) : nullptr;
    // Direct entries into the two adds (class-library methods, so they stay for the process).
    void* hashtableAddThunk = hashtableAdd != nullptr ? mono_method_get_unmanaged_thunk(hashtableAdd) : nullptr;
    void* arrayListAddThunk = arrayListAdd != nullptr ? mono_method_get_unmanaged_thunk(arrayListAdd) : nullptr;
};

const ConversionClasses& Classes()
{
    // Filled on the first call, which therefore has to come after the runtime has loaded its class
    // library. C++ makes this initialization happen once even with several threads.
    static const ConversionClasses classes;
    return classes;
}

// Runs a method; false when it raised.
bool Invoke(MonoMethod* method, void* self, void** arguments, MonoObject** result = nullptr)
{
    if (method == nullptr)
        return false;
    // With a place given for the exception, the runtime stores it there instead of letting it pass
    // through this native code.
    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method, self, arguments, &exception);
    if (exception != nullptr)
        return false;
    if (result != nullptr)
        *result = returned;
    return true;
}

// A direct entry into a compiled method, made once per method: far cheaper than the runtime's
// invoke, which the conversions would otherwise pay once per element.
void* Thunk(MonoMethod* method)
{
    // Guards the map, as conversions may run on more than one thread. Entries are not removed,
    // which fits the class-library methods that CanEnterDirectly lets through.
    static std::mutex mutex;
    static std::map<MonoMethod*, void*> thunks;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = thunks.find(method);
    if (found != thunks.end())
        return found->second;
    void* thunk = mono_method_get_unmanaged_thunk(method);
    thunks.emplace(method, thunk);
    return thunk;
}

// Only class-library methods are entered directly (script classes can be unloaded with their
// thunks); a call that raised answers false.
bool CanEnterDirectly(MonoMethod* method)
{
    return method != nullptr && mono_class_get_image(mono_method_get_class(method)) == mono_get_corlib();
}

// Adds one entry through the thunk when there is one, else through the runtime's invoke. An
// exception is not passed on: for a key the table already has, Add raises and the first value
// stays.
void AddPair(MonoObject* table, MonoObject* key, MonoObject* value)
{
    const ConversionClasses& classes = Classes();
    if (classes.hashtableAddThunk != nullptr)
    {
        // A thunk takes the receiver, the arguments and, last, a place for the exception. The cast
        // must match that signature exactly.
        MonoException* exception = nullptr;
        reinterpret_cast<void (*)(MonoObject*, MonoObject*, MonoObject*, MonoException**)>(classes.hashtableAddThunk)(
            table, key, value, &exception);
        return;
    }
    void* arguments[] = {key, value};
    Invoke(classes.hashtableAdd, table, arguments);
}

void AddElement(MonoObject* list, MonoObject* value)
{
    const ConversionClasses& classes = Classes();
    if (classes.arrayListAddThunk != nullptr)
    {
        MonoException* exception = nullptr;
        // ArrayList's Add answers the new index, hence the int in the signature; the index is not
        // needed here.
        reinterpret_cast<int (*)(MonoObject*, MonoObject*, MonoException**)>(classes.arrayListAddThunk)(list, value,
                                                                                                     &exception);
        return;
    }
    void* arguments[] = {value};
    Invoke(classes.arrayListAdd, list, arguments);
}

MonoObject* NewDefault(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // Allocation alone leaves the fields zeroed. The default constructor has to run before the
    // object can be used, for instance to give a Hashtable its buckets.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    mono_runtime_object_init(object);
    return object;
}

MonoObject* Box(MonoClass* klass, const void* value)
{
    // Boxing copies the value into the new object, so callers may pass the address of a local.
    return mono_value_box(mono_domain_get(), klass, const_cast<void*>(value));
}

// --- Managed to platform

MonoMethod* LookUpMethod(MonoClass* klass, const char* name, const char* explicitName)
{
    // The plain name is tried first. A class that implements an interface method explicitly has it
    // under the interface's full name, which is the second try.
    MonoMethod* method = FindMethodByName(klass, name, false);
    if (method == nullptr && explicitName != nullptr)
        method = FindMethodByName(klass, explicitName, false);
    return method;
}

// A parameterless method of a receiver's class, resolved once for class-library classes: a
// reference-type receiver whose method answers an object, a bool or an int is entered directly,
// anything else goes through the runtime's invoke.
struct ResolvedCall
{
    enum Entry
    {
        kInvoke,
        kObject,
        kBoolean,
        kInt32
    };
    MonoMethod* method = nullptr;
    void* thunk = nullptr;
    Entry entry = kInvoke;
    bool valueType = false;
};

ResolvedCall Resolve(MonoClass* klass, const char* name, const char* explicitName)
{
    // Never fails by itself: a method that was not found stays null with the entry kInvoke, and
    // the later Invoke answers false.
    ResolvedCall call;
    call.method = LookUpMethod(klass, name, explicitName);
    call.valueType = mono_class_is_valuetype(klass);
    // Value-type receivers and methods of script classes keep the entry kInvoke and get no thunk.
    if (call.valueType || !CanEnterDirectly(call.method))
        return call;
    MonoType* returned = mono_signature_get_return_type(mono_method_signature(call.method));
    // The thunk's return type must be known to cast it correctly. Methods answering something
    // else, such as a struct, stay with the runtime's invoke, which boxes the answer.
    const int type = mono_type_get_type(returned);
    if (mono_type_is_reference(returned))
        call.entry = ResolvedCall::kObject;
    else if (type == MONO_TYPE_BOOLEAN)
        call.entry = ResolvedCall::kBoolean;
    else if (type == MONO_TYPE_I4)
        call.entry = ResolvedCall::kInt32;
    if (call.entry != ResolvedCall::kInvoke)
        call.thunk = Thunk(call.method);
    return call;
}

// Kept once resolved (by the literal names the conversions use) for class-library classes;
// classes of script assemblies, which a reload can unload, are resolved every time.
ResolvedCall ResolveCall(MonoClass* klass, const char* name, const char* explicitName)
{
    if (mono_class_get_image(klass) != mono_get_corlib())
        return Resolve(klass, name, explicitName);
    static std::mutex mutex;
    // The name is compared by address and not by text, so callers must pass literals. Two copies
    // of one literal would merely make two entries.
    static std::map<std::pair<MonoClass*, const char*>, ResolvedCall> cache;
    // Held while Resolve runs, which may take the lock inside Thunk. Locks are taken in this
    // order, and Thunk does not call back here.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find({klass, name});
    if (found == cache.end())
        found = cache.emplace(std::make_pair(klass, name), Resolve(klass, name, explicitName)).first;
    // Returned by value, so the caller goes on without the lock.
    return found->second;
}

// Runs a parameterless method; false when it raised. The result is the method's answer boxed
// when it went through the runtime's invoke, else as the thunk answered it.
struct CallResult
{
    // An answer from the runtime's invoke is in object and boxed stays true. A thunk's answer is
    // in object for references and in integer for a bool or an int, with boxed false.
    MonoObject* object = nullptr;
    std::int32_t integer = 0;
    bool boxed = true;
};

// Looks the method up by the receiver's actual class and enters it in the way Resolve chose. The
// object must not be null.
bool Call(MonoObject* object, const char* name, const char* explicitName, CallResult& result)
{
    const ResolvedCall call = ResolveCall(mono_object_get_class(object), name, explicitName);
    MonoException* exception = nullptr;
    switch (call.entry)
    {
    case ResolvedCall::kObject:
        // A thunk reports an exception through its last argument, so the answer counts only when
        // that stayed null.
        result.object = reinterpret_cast<MonoObject* (*)(MonoObject*, MonoException**)>(call.thunk)(object, &exception);
        result.boxed = false;
        return exception == nullptr;
    case ResolvedCall::kBoolean:
        result.integer = reinterpret_cast<MonoBoolean (*)(MonoObject*, MonoException**)>(call.thunk)(object, &exception);
        result.boxed = false;
        return exception == nullptr;
    case ResolvedCall::kInt32:
        result.integer = reinterpret_cast<std::int32_t (*)(MonoObject*, MonoException**)>(call.thunk)(object, &exception);
        result.boxed = false;
        return exception == nullptr;
    case ResolvedCall::kInvoke:
        break;
    }
    // "this" of a call: value-type receivers are passed unboxed.
    void* self = call.valueType ? mono_object_unbox(object) : object;
    return Invoke(call.method, self, nullptr, &result.object);
}

// An object-answering call: its answer as is.
bool CallForObject(MonoObject* object, const char* name, const char* explicitName, MonoObject*& answer)
{
    CallResult result;
    if (!Call(object, name, explicitName, result))
        return false;
    // A struct answer arrives here boxed, because Resolve leaves it to the runtime's invoke.
    // FromDateTime relies on this for ToUniversalTime.
    answer = result.object;
    return true;
}

// A bool-answering call; false also when the runtime's invoke answered nothing.
bool CallForBoolean(MonoObject* object, const char* name, const char* explicitName, bool& answer)
{
    CallResult result;
    if (!Call(object, name, explicitName, result))
        return false;
    // The thunk has put the plain value into integer; the boxed case below has to be unwrapped
    // first.
    if (!result.boxed)
    {
        answer = result.integer != 0;
        return true;
    }
    if (result.object == nullptr)
        return false;
    answer = *static_cast<MonoBoolean*>(mono_object_unbox(result.object)) != 0;
    return true;
}

// An int-answering call; false also when the runtime's invoke answered nothing.
bool CallForInt32(MonoObject* object, const char* name, const char* explicitName, std::int32_t& answer)
{
    CallResult result;
    if (!Call(object, name, explicitName, result))
        return false;
    if (!result.boxed)
    {
        answer = result.integer;
        return true;
    }
    if (result.object == nullptr)
        return false;
    answer = *static_cast<std::int32_t*>(mono_object_unbox(result.object));
    return true;
}

// Declared ahead because the dictionary and list readers call it for their items while it calls
// them for containers.
bool FromManaged(MonoObject* object, PlatformValue& value, int depth);

// Reads the entries through the dictionary's own enumerator, so that classes other than Hashtable
// work too. On failure value may hold the entries read so far, and callers must not use it.
bool FromDictionary(MonoObject* dictionary, PlatformValue& value, int depth)
{
    value = PlatformValue::Dictionary();
    MonoObject* enumerator = nullptr;
    if (!CallForObject(dictionary, "GetEnumerator", "System.Collections.IDictionary.GetEnumerator", enumerator) ||
        enumerator == nullptr)
        return false;
    for (;;)
    {
        bool more = false;
        if (!CallForBoolean(enumerator, "MoveNext", "System.Collections.IEnumerator.MoveNext", more))
            return false;
        if (!more)
            return true;
        MonoObject* key = nullptr;
        MonoObject* item = nullptr;
        if (!CallForObject(enumerator, "get_Key", "System.Collections.IDictionaryEnumerator.get_Key", key) ||
            !CallForObject(enumerator, "get_Value", "System.Collections.IDictionaryEnumerator.get_Value", item))
            return false;
        // A single key that is null or not a string refuses the whole dictionary.
        if (key == nullptr || mono_object_get_class(key) != mono_get_string_class())
            return false;
        // A null value is skipped, never converted.
        if (item == nullptr)
            continue;
        PlatformValue converted;
        if (!FromManaged(item, converted, depth + 1))
            return false;
        if (!converted.IsNone())
            value.Set(ScriptingStringToStdString(reinterpret_cast<MonoString*>(key)), std::move(converted));
    }
}

// Gathers the elements first and decides afterwards whether they make a byte block or an array,
// since that depends on the first element.
bool FromList(MonoObject* list, PlatformValue& value, int depth)
{
    MonoClass* klass = mono_object_get_class(list);
    std::vector<MonoObject*> elements;
    // Only arrays have a rank above 0. They are read straight from memory, without a managed call
    // per element.
    if (mono_class_get_rank(klass) > 0)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(list);
        MonoClass* element = mono_class_get_element_class(klass);
        const uintptr_t count = mono_array_length(array);
        const int size = mono_class_array_element_size(element);
        for (uintptr_t i = 0; i < count; ++i)
        {
            void* at = mono_array_addr_with_size(array, size, i);
            // Value-type elements lie in the array itself and are boxed so that the code below
            // sees objects; for other arrays the slot holds the reference.
            elements.push_back(mono_class_is_valuetype(element) ? Box(element, at) : *static_cast<MonoObject**>(at));
        }
    }
    else
    {
        std::int32_t count = 0;
        if (!CallForInt32(list, "get_Count", "System.Collections.Generic.ICollection`1.get_Count", count))
            return false;
        MonoObject* enumerator = nullptr;
        // An empty list is not asked for an enumerator.
        if (count > 0 &&
            (!CallForObject(list, "GetEnumerator", "System.Collections.Generic.IEnumerable`1.GetEnumerator",
                            enumerator) ||
             enumerator == nullptr))
            return false;
        // Reads at most the count taken above. If MoveNext raises or runs out earlier, the
        // elements gathered so far are used, whereas a raising get_Current refuses the list.
        for (int i = 0; i < count; ++i)
        {
            bool more = false;
            if (!CallForBoolean(enumerator, "MoveNext", "System.Collections.IEnumerator.MoveNext", more) || !more)
                break;
            MonoObject* current = nullptr;
            if (!CallForObject(enumerator, "get_Current", "System.Collections.IEnumerator.get_Current", current))
                return false;
            elements.push_back(current);
        }
    }
    MonoClass* byteClass = mono_get_byte_class();
    // The first element decides. Bytes 1, 2, 3 become Data of three bytes, and a list that starts
    // with a byte but holds something else is refused.
    if (!elements.empty() && elements[0] != nullptr && mono_object_get_class(elements[0]) == byteClass)
    {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(elements.size());
        for (MonoObject* element : elements)
        {
            if (element == nullptr || mono_object_get_class(element) != byteClass)
                return false;
            bytes.push_back(*static_cast<std::uint8_t*>(mono_object_unbox(element)));
        }
        value = PlatformValue::Data(std::move(bytes));
        return true;
    }
    // An empty list comes here whatever its element type, so an empty byte array becomes an empty
    // Array and not Data.
    value = PlatformValue::Array();
    for (MonoObject* element : elements)
    {
        // Null elements are left out, so the elements behind them move up.
        if (element == nullptr)
            continue;
        PlatformValue converted;
        if (!FromManaged(element, converted, depth + 1))
            return false;
        if (!converted.IsNone())
            value.Append(std::move(converted));
    }
    return true;
}

bool FromDateTime(MonoObject* date, PlatformValue& value)
{
    std::uint64_t data = 0;
    // Takes the DateTime's single 64-bit field as it lies in memory, with ticks and kind together.
    std::memcpy(&data, mono_object_unbox(date), sizeof(data));
    // Local times go to UTC; an unspecified kind is taken as UTC already (what the getters give).
    if ((data & kDateTimeKindLocal) != 0)
    {
        MonoObject* universal = nullptr;
        // The receiver is a struct, so this goes through the runtime's invoke and the answer is a
        // new boxed DateTime.
        if (!CallForObject(date, "ToUniversalTime", nullptr, universal) || universal == nullptr)
            return false;
        std::memcpy(&data, mono_object_unbox(universal), sizeof(data));
    }
    // Clears the kind bits, which would otherwise count as an enormous number of ticks.
    const std::int64_t ticks = static_cast<std::int64_t>(data & kDateTimeTicksMask);
    // The reverse of the step in Plan: 15000000 ticks past kReferenceDateTicks give 1.5 seconds.
    value = PlatformValue::Date(static_cast<double>(ticks - kReferenceDateTicks) / 10000000.0);
    return true;
}

// Compares classes exactly, so a boxed enum is not taken for its underlying integer. Types without
// a branch here are refused, among them a byte outside a byte list.
bool FromManaged(MonoObject* object, PlatformValue& value, int depth)
{
    if (object == nullptr)
    {
        // Null converts to a none value and counts as success.
        value = PlatformValue();
        return true;
    }
    // The same limit as in Plan; it ends the recursion for a managed list or table that contains
    // itself.
    if (depth > kMaxDepth)
        return false;
    MonoClass* klass = mono_object_get_class(object);
    const ConversionClasses& classes = Classes();
    if (klass == mono_get_string_class())
    {
        value = PlatformValue::String(ScriptingStringToStdString(reinterpret_cast<MonoString*>(object)));
        return true;
    }
    // The value types first, by their class alone: none of them is a dictionary or a list, and the
    // interface checks cost more than these compares.
    if (klass == classes.dateTime)
        return FromDateTime(object, value);
    // The letter is the type code that Plan switches on, so an int comes back as an Int32 and a
    // long as an Int64.
    if (klass == mono_get_int32_class())
        value = PlatformValue::Integer(*static_cast<std::int32_t*>(mono_object_unbox(object)), 'i');
    else if (klass == mono_get_int64_class())
        value = PlatformValue::Integer(*static_cast<std::int64_t*>(mono_object_unbox(object)), 'q');
    else if (klass == mono_get_single_class())
        value = PlatformValue::Real(*static_cast<float*>(mono_object_unbox(object)), 'f');
    else if (klass == mono_get_double_class())
        value = PlatformValue::Real(*static_cast<double*>(mono_object_unbox(object)), 'd');
    else if (klass == mono_get_boolean_class())
        value = PlatformValue::Boolean(*static_cast<MonoBoolean*>(mono_object_unbox(object)) != 0);
    else if (classes.dictionaryInterface != nullptr && mono_object_isinst(object, classes.dictionaryInterface))
        return FromDictionary(object, value, depth);
    else if (classes.listInterface != nullptr && mono_object_isinst(object, classes.listInterface))
        return FromList(object, value, depth);
    else
        return false;
    return true;
}
} // namespace

bool PlanScriptingObject(const PlatformValue& value, ManagedValuePlan& plan)
{
    // Clears what an earlier use of the plan left behind. After a refusal the plan may be half
    // filled and must not be built.
    plan = ManagedValuePlan();
    return Plan(value, plan, 0);
}

// Creates the objects for a plan, containers by recursion. The depth needs no check, since Plan
// has already limited it.
MonoObject* BuildScriptingObject(const ManagedValuePlan& plan)
{
    switch (plan.kind)
    {
    case ManagedValuePlan::kDropped:
        return nullptr;
    case ManagedValuePlan::kHashtable:
    {
        MonoObject* table = NewDefault(Classes().hashtable);
        for (const auto& [key, item] : plan.entries)
        {
            MonoObject* value = BuildScriptingObject(item);
            // A Hashtable accepts null values, but an item without an object is left out here, as
            // FromDictionary does in the other direction.
            if (value == nullptr)
                continue;
            AddPair(table, reinterpret_cast<MonoObject*>(CreateScriptingStringFromStd(key)), value);
        }
        return table;
    }
    case ManagedValuePlan::kArrayList:
    case ManagedValuePlan::kByteList:
    {
        MonoObject* list = NewDefault(Classes().arrayList);
        if (plan.kind == ManagedValuePlan::kByteList)
        {
            // The bytes become an ArrayList of boxed Byte objects, which FromList recognizes by
            // its first element and turns back into Data.
            for (std::uint8_t byte : plan.bytes)
            {
                AddElement(list, Box(mono_get_byte_class(), &byte));
            }
            return list;
        }
        for (const ManagedValuePlan& item : plan.elements)
        {
            MonoObject* value = BuildScriptingObject(item);
            if (value == nullptr)
                continue;
            AddElement(list, value);
        }
        return list;
    }
    case ManagedValuePlan::kString:
        return reinterpret_cast<MonoObject*>(CreateScriptingStringFromStd(plan.text));
    case ManagedValuePlan::kDateTime:
    {
        // The ticks with kind bits 0: unspecified.
        const std::uint64_t data = static_cast<std::uint64_t>(plan.integer);
        return Box(Classes().dateTime, &data);
    }
    case ManagedValuePlan::kBoolean:
    {
        const MonoBoolean value = plan.integer != 0 ? 1 : 0;
        return Box(mono_get_boolean_class(), &value);
    }
    case ManagedValuePlan::kDouble:
        return Box(mono_get_double_class(), &plan.real);
    case ManagedValuePlan::kSingle:
    {
        // Plan has already turned values beyond the float range into infinities, so this cast is
        // defined.
        const float value = static_cast<float>(plan.real);
        return Box(mono_get_single_class(), &value);
    }
    case ManagedValuePlan::kInt32:
    {
        // Plan puts every integer into a 64-bit field, so the value is narrowed to the four bytes
        // that boxing an Int32 reads.
        const std::int32_t value = static_cast<std::int32_t>(plan.integer);
        return Box(mono_get_int32_class(), &value);
    }
    case ManagedValuePlan::kInt64:
        return Box(mono_get_int64_class(), &plan.integer);
    }
    return nullptr;
}

// The outermost value must be a dictionary; a string or an array is refused even though it could
// be planned. On failure hashtable is left as it was.
bool HashtableFromPlatformDictionary(const PlatformValue& dictionary, MonoObject*& hashtable)
{
    ManagedValuePlan plan;
    // Set beforehand so that a none value skips the planning and yields an empty Hashtable.
    plan.kind = ManagedValuePlan::kHashtable;
    if (!dictionary.IsNone() && !PlanScriptingObject(dictionary, plan))
        return false;
    if (plan.kind != ManagedValuePlan::kHashtable)
        return false;
    hashtable = BuildScriptingObject(plan);
    return true;
}

// A null object succeeds with a none value. On false the content of value is not to be used.
bool PlatformValueFromScriptingObject(MonoObject* object, PlatformValue& value)
{
    return FromManaged(object, value, 0);
}

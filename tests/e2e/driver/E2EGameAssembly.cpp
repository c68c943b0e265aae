/*
 * Runs the game's own managed code inside the driver's process, to learn what a new game starts
 * with and to decipher text the way the game does. The content read first has the game reset, load
 * and save its data, then reads tables, store prices and battle numbers from the state that leaves
 * behind. Methods and fields are found by name at run time, so a rename in the game shows up here
 * as an error text, not as a build failure. Helpers return false or null with the reason in the
 * error string, and callers pass it up unchanged.
 */
#include "e2e/driver/E2EGameAssembly.h"

#include "Platform/UIKit/UserDefaults.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/TestSupport/GameTableResources.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <algorithm>

namespace
{
// The runtime with the game assembly and the build's tables as resources; null with the reason
// when either is missing. The save a new game writes goes to preferences kept in memory.
MonoImage* Game(std::string& error)
{
    // Both public functions come through here before they touch the game, so the helpers below can
    // use the runtime and its game image without testing them again.
    MonoTestRuntime& runtime = MonoTestRuntime::Get();
    if (!runtime.Error().empty())
    {
        error = runtime.Error();
        return nullptr;
    }
    MonoImage* game = runtime.Game();
    if (game == nullptr)
    {
        error = runtime.GameError();
        return nullptr;
    }
    // Left to the process exit, like the runtime itself.
    static GameTableResources* tables = nullptr;
    // Happens once, on the first call that finds the assembly. The preferences are redirected here
    // because the content read makes the game save.
    if (tables == nullptr)
    {
        SetStandardUserDefaultsPath(std::string());
        tables = new GameTableResources();
    }
    return game;
}

MonoString* Text(const std::string& utf8)
{
    // The length is passed in bytes, so the text needs no terminator.
    return mono_string_new_len(MonoTestRuntime::Get().Domain(), utf8.data(), static_cast<unsigned>(utf8.size()));
}

std::string Utf8(MonoString* text)
{
    // A null managed string reads as empty, so callers cannot tell the two apart.
    return text != nullptr ? ScriptingStringToUTF8(text) : std::string();
}

std::string ExceptionText(MonoObject* exception)
{
    MonoClass* type = mono_object_get_class(exception);
    MonoProperty* message = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* inner = nullptr;
    // The last argument catches an exception raised by the getter itself, so that describing one
    // failure does not cause another.
    auto* text = reinterpret_cast<MonoString*>(message != nullptr ? mono_property_get_value(message, exception, nullptr, &inner)
                                                                  : nullptr);
    return std::string(mono_class_get_name(type)) + ": " + Utf8(text);
}

// A method of the game by its full description, run on the object (none for a static one);
// false with the reason when it is missing or raised.
bool CallOn(MonoObject* self, const std::string& name, void** args, MonoObject*& result, std::string& error)
{
    MonoMethod* method = MonoTestRuntime::Get().FindGameMethod(name);
    if (method == nullptr)
    {
        error = "the game has no " + name;
        return false;
    }
    MonoObject* exception = nullptr;
    // Mono wants a pointer to the value for value types and the object itself for reference types,
    // in the order of the signature. A value result comes back boxed, which is why callers unbox
    // it. A raised exception arrives through the last argument and does not unwind through this
    // code.
    result = mono_runtime_invoke(method, self, args, &exception);
    if (exception != nullptr)
    {
        error = name + " raised " + ExceptionText(exception);
        return false;
    }
    return true;
}

// For static methods, which take no object.
bool Call(const std::string& name, void** args, MonoObject*& result, std::string& error)
{
    return CallOn(nullptr, name, args, result, error);
}

// For methods whose result does not matter.
bool Call(const std::string& name, void** args, std::string& error)
{
    MonoObject* ignored = nullptr;
    return Call(name, args, ignored, error);
}

MonoClassField* Field(MonoClass* type, const char* name, std::string& error)
{
    // A class that was not found arrives as null and is reported here with "?" in place of its
    // name, so callers need not test the class first.
    MonoClassField* field = type != nullptr ? mono_class_get_field_from_name(type, name) : nullptr;
    if (field == nullptr)
        error = std::string("the game has no field ") + (type != nullptr ? mono_class_get_name(type) : "?") + "." + name;
    return field;
}

// A static field of a game class (an object reference, or a value into the out-parameter).
bool StaticField(const char* className, const char* name, void* value, std::string& error)
{
    MonoImage* game = MonoTestRuntime::Get().Game();
    MonoClass* type = mono_class_from_name(game, "", className);
    MonoClassField* field = Field(type, name, error);
    if (field == nullptr)
        return false;
    // Static fields live in the class's vtable for the domain. Mono writes the field's raw content
    // to the pointer, so the caller's variable must match the field's type: a reference needs a
    // pointer variable, an int an int32_t.
    mono_field_static_get_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), type), field, value);
    return true;
}

// Copies the field's raw bytes into the value, so T must have the size and layout of the game's
// field; nothing here checks that.
template <typename T>
bool InstanceField(MonoObject* object, const char* name, T& value, std::string& error)
{
    if (object == nullptr)
    {
        error = std::string("no object to read ") + name + " from";
        return false;
    }
    MonoClassField* field = Field(mono_object_get_class(object), name, error);
    if (field == nullptr)
        return false;
    mono_field_get_value(object, field, &value);
    return true;
}

MonoObject* StaticObject(const char* className, const char* name, std::string& error)
{
    MonoObject* object = nullptr;
    if (!StaticField(className, name, &object, error))
        return nullptr;
    // A null static counts as an error, because the callers go on to read fields from the object.
    if (object == nullptr)
        error = std::string(className) + "." + name + " is null";
    return object;
}

bool ReadTerritories(E2EContentFacts& facts, std::string& error)
{
    MonoObject* troops = StaticObject("GameData", "Troops", error);
    MonoArray* records = nullptr;
    if (troops == nullptr || !InstanceField(troops, "troops", records, error))
        return false;
    if (records == nullptr)
    {
        error = "the troop table holds no territories";
        return false;
    }
    // The three lists grow together, so index i means territory i in each. A null record still
    // adds an entry, with kind -1, position 0, 0 and stock 0, to keep later indices in step.
    for (uintptr_t i = 0; i < mono_array_length(records); ++i)
    {
        MonoObject* record = mono_array_get(records, MonoObject*, i);
        int32_t kind = -1;
        float x = 0.0f, y = 0.0f;
        MonoArray* stock = nullptr;
        if (record != nullptr &&
            (!InstanceField(record, "kind", kind, error) || !InstanceField(record, "mapX", x, error) ||
             !InstanceField(record, "mapY", y, error) || !InstanceField(record, "stock", stock, error)))
            return false;
        facts.kinds.push_back(kind);
        facts.mapPositions.emplace_back(x, y);
        int total = 0;
        // The total is over all unit slots: a stock of 3, 0 and 5 gives 8, and a missing stock
        // array gives 0.
        for (uintptr_t s = 0; stock != nullptr && s < mono_array_length(stock); ++s)
            total += mono_array_get(stock, int32_t, s);
        facts.stockTotals.push_back(total);
    }
    return true;
}

bool ReadBalance(E2EContentFacts& facts, std::string& error)
{
    MonoObject* balance = StaticObject("GameData", "Balance", error);
    MonoObject* calendar = StaticObject("GameData", "Calendar", error);
    int32_t cost = 0, mission = 0;
    float period = 0.0f, perDay = 0.0f;
    // The chain stops at the first part that is missing, so the error names that one, and no fact
    // is set unless all four fields were read.
    if (balance == nullptr || calendar == nullptr || !InstanceField(balance, "tableValue0", cost, error) ||
        !InstanceField(balance, "missionValue", mission, error) ||
        !InstanceField(balance, "textPeriodDays", period, error) ||
        !InstanceField(calendar, "secondsPerDay", perDay, error))
        return false;
    facts.attackEnergyCost = cost;
    facts.missionSeconds = mission;
    facts.textPeriodDays = period;
    facts.secondsPerDay = perDay;
    MonoObject* interval = nullptr;
    if (!Call("CastleAI:Interval()", nullptr, interval, error))
        return false;
    // The int result is boxed, and unboxing gives a pointer to the number inside the object.
    facts.planIntervalDays = *static_cast<int32_t*>(mono_object_unbox(interval));
    return true;
}

// A board table's plain text through the game's reader; false when it does not decipher.
bool BoardTable(const char* literal, std::string& plain, std::string& error)
{
    MonoString* name = nullptr;
    if (!StaticField("GameLiterals", literal, &name, error))
        return false;
    MonoString* text = nullptr;
    // The name is a reference and goes in as it is; the second parameter is by reference, so it
    // takes the address of the variable the game fills in.
    void* args[] = {name, &text};
    MonoObject* read = nullptr;
    if (!Call("BoardTables:ReadPlain(string,string&)", args, read, error))
        return false;
    // The call can run without an exception and still report failure through its result, so both
    // are tested.
    if (!*static_cast<MonoBoolean*>(mono_object_unbox(read)))
    {
        error = "the table " + Utf8(name) + " does not decipher";
        return false;
    }
    plain = Utf8(text);
    return true;
}

bool ReadStores(E2EContentFacts& facts, std::string& error)
{
    std::string prices, packs;
    if (!BoardTable("EnergyPriceTable", prices, error) || !BoardTable("CurrencyPackTable", packs, error))
        return false;
    float refill = 0.0f, expand = 0.0f;
    int32_t ceiling = 0;
    // The order and types follow the signature in the call below. Refill and expand are received
    // only because the reader requires them; just the ceiling is kept.
    void* priceArgs[] = {Text(prices), &refill, &expand, &ceiling};
    MonoObject* read = nullptr;
    if (!Call("StorePanel:ReadPrices(string,single&,single&,int&)", priceArgs, read, error))
        return false;
    // Prices the game's reader refuses are recorded as a fact and do not end the read; only a call
    // that could not be made or that raised does.
    facts.pricesRead = *static_cast<MonoBoolean*>(mono_object_unbox(read)) != 0;
    facts.energyCeiling = ceiling;

    int32_t count = 0;
    if (!StaticField("CurrencyStorePanel", "PackCount", &count, error))
        return false;
    MonoDomain* domain = MonoTestRuntime::Get().Domain();
    // The reader fills arrays that the caller provides, so they are sized by the game's own pack
    // count and not by a number repeated here. The price array is needed for the call but not
    // kept.
    MonoArray* amounts = mono_array_new(domain, mono_get_int32_class(), static_cast<uintptr_t>(count));
    MonoArray* limits = mono_array_new(domain, mono_get_int32_class(), static_cast<uintptr_t>(count));
    MonoArray* packPrices = mono_array_new(domain, mono_get_single_class(), static_cast<uintptr_t>(count));
    void* packArgs[] = {Text(packs), amounts, limits, packPrices};
    if (!Call("CurrencyStorePanel:ReadPacks(string,int[],int[],single[])", packArgs, read, error))
        return false;
    const int32_t packsRead = *static_cast<int32_t*>(mono_object_unbox(read));
    // Bounded by both numbers: with room for 6 packs and 4 read, 4 are copied, and a larger result
    // could not run past the arrays.
    for (int32_t k = 0; k < packsRead && k < count; ++k)
    {
        facts.packAmounts.push_back(mono_array_get(amounts, int32_t, k));
        facts.packLimits.push_back(mono_array_get(limits, int32_t, k));
    }
    return true;
}
// Receives the game's position values, which are copied as raw bytes from fields and array
// elements, so it must keep exactly three floats in this order.
struct Point
{
    float x, y, z;
};

// The hero's life, the battle AI's numbers and the stage record of battle mode 1 through the
// battlefield's own reader.
bool ReadBattles(E2EContentFacts& facts, std::string& error)
{
    MonoObject* profile = StaticObject("GameData", "Profile", error);
    MonoObject* life = nullptr;
    if (profile == nullptr || !CallOn(profile, "UnitStats:GetMaxLife()", nullptr, life, error))
        return false;
    facts.heroLife = *static_cast<int32_t*>(mono_object_unbox(life));
    // The opening battle's side 0: territory 0's garrison, slot s of the own unit type s.
    MonoObject* troops = StaticObject("GameData", "Troops", error);
    MonoObject* units = StaticObject("GameData", "UnitsA", error);
    MonoArray* records = nullptr;
    if (troops == nullptr || units == nullptr || !InstanceField(troops, "troops", records, error))
        return false;
    // An empty or missing territory list leaves no garrison, and the count of living troops then
    // stays at its starting value.
    MonoObject* first = records != nullptr && mono_array_length(records) > 0 ? mono_array_get(records, MonoObject*, 0) : nullptr;
    MonoArray* stock = nullptr;
    if (first != nullptr && !InstanceField(first, "stock", stock, error))
        return false;
    for (int32_t slot = 0; stock != nullptr && slot < static_cast<int32_t>(mono_array_length(stock)); ++slot)
    {
        const int32_t count = mono_array_get(stock, int32_t, slot);
        if (count <= 0)
            continue;
        // The slot number doubles as the unit type's key, and an int argument is passed by its
        // address.
        void* slotArgs[] = {&slot};
        MonoObject* entry = nullptr;
        MonoObject* entryLife = nullptr;
        if (!CallOn(units, "DictionaryTable:GetEntry(int)", slotArgs, entry, error) ||
            (entry != nullptr && !CallOn(entry, "UnitStats:GetMaxLife()", nullptr, entryLife, error)))
            return false;
        // Troops count only when their unit type has an entry with life above 0. With a stock of
        // 10 and 4, where the second type has no life, the sum grows by 10.
        if (entryLife != nullptr && *static_cast<int32_t*>(mono_object_unbox(entryLife)) > 0)
            facts.openingLivingTroops += count;
    }
    float depth = 0.0f;
    int32_t saturation = 0;
    if (!StaticField("BattleAI", "kZoneDepth", &depth, error) || !StaticField("BattleAI", "kSaturation", &saturation, error))
        return false;
    facts.zoneDepth = depth;
    facts.attackersPerDefender = saturation;

    int32_t mode = 1;
    void* args[] = {&mode};
    MonoObject* record = nullptr;
    if (!Call("BattleField:LoadStageRecord(int)", args, record, error))
        return false;
    if (record == nullptr)
        return true; // stageRead stays false
    Point fortress{}, hero{};
    MonoArray* cornerA = nullptr;
    MonoArray* cornerB = nullptr;
    if (!InstanceField(record, "fortressPosition", fortress, error) ||
        !InstanceField(record, "heroPositionAttack", hero, error) || !InstanceField(record, "cornerA", cornerA, error) ||
        !InstanceField(record, "cornerB", cornerB, error))
        return false;
    // Entries 0 and 1 of both arrays are read below, so each needs at least two. As with a missing
    // record, the result is success without a stage, which leaves the judgement to whoever reads
    // the facts.
    if (cornerA == nullptr || cornerB == nullptr || mono_array_length(cornerA) < 2 || mono_array_length(cornerB) < 2)
        return true;
    // Index 0 is side 0 and index 1 is side 1, and each side's zone spans its two corners.
    const float a0 = mono_array_get(cornerA, Point, 0).x, b0 = mono_array_get(cornerB, Point, 0).x;
    const float a1 = mono_array_get(cornerA, Point, 1).x, b1 = mono_array_get(cornerB, Point, 1).x;
    // The corners may come in either order: with x at 5 and -3 the zone runs from -3 to 5.
    facts.side0MinX = std::min(a0, b0);
    facts.side0MaxX = std::max(a0, b0);
    facts.side1MinX = std::min(a1, b1);
    facts.side1MaxX = std::max(a1, b1);
    facts.fortressX = fortress.x;
    facts.attackHeroX = hero.x;
    // Set last, so the flag is true only when all the stage values above are filled in.
    facts.stageRead = true;
    return true;
}
} // namespace

// Needs only the loaded assembly, not an earlier content read. The game's method returns the text
// and reports success through a by-reference flag; when the flag is false the returned text is
// dropped and the plain output stays as it was.
bool E2EDecipher(const std::string& text, const std::string& keyText, std::string& plain, std::string& error)
{
    if (Game(error) == nullptr)
        return false;
    MonoBoolean success = 0;
    void* args[] = {Text(text), Text(keyText), &success};
    MonoObject* result = nullptr;
    if (!Call("TextAssetCipher:Decode(string,string,bool&)", args, result, error))
        return false;
    if (!success)
    {
        error = "the text does not decipher under the key text '" + keyText + "'";
        return false;
    }
    plain = Utf8(reinterpret_cast<MonoString*>(result));
    return true;
}

bool E2EReadContentFacts(E2EContentFacts& facts, std::string& error)
{
    // Starts from empty facts, since the readers append to lists and a second call would otherwise
    // double them.
    facts = E2EContentFacts();
    if (Game(error) == nullptr)
        return false;
    // What the home scene's confirm does for a new game, short of choosing the name.
    if (!Call("SaveData:Reset()", nullptr, error) || !Call("GameData:LoadAll()", nullptr, error) ||
        !Call("GameData:SaveAll()", nullptr, error))
        return false;
    // Fetched only after the save above, so that the tree holds what a new game writes.
    MonoObject* root = StaticObject("SaveData", "root", error);
    if (root == nullptr)
        return false;
    void* args[] = {root};
    MonoObject* tree = nullptr;
    if (!Call("SaveData:WriteEntry(SaveEntry)", args, tree, error))
        return false;
    // A managed string is an object, so the general result can be viewed as one.
    facts.newGameTree = Utf8(reinterpret_cast<MonoString*>(tree));
    // The facts describe the first save slot, number 0.
    int32_t slot = 0;
    void* slotArgs[] = {&slot};
    MonoObject* key = nullptr;
    if (!Call("SaveData:SlotKey(int)", slotArgs, key, error))
        return false;
    facts.slotKey = Utf8(reinterpret_cast<MonoString*>(key));
    // The readers run in turn and stop at the first failure, whose reason stays in the error. The
    // facts may be partly filled then, so they are usable only when this returns true.
    return ReadTerritories(facts, error) && ReadBalance(facts, error) && ReadStores(facts, error) &&
           ReadBattles(facts, error);
}

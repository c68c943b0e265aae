#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
const char kNonInitName[] = "<noninit>";

// Names are short: a loop beats a call to memcmp.
template <class Unit>
bool SameBytes(const char* a, const Unit* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(a[i]) != static_cast<std::make_unsigned_t<Unit>>(b[i]))
            return false;
    return true;
}

struct NameEntry
{
    uint32_t hash;
    int id;
    size_t length;
    char* text; // owned by the registry
};

// Open addressing, at most half full, so every probe ends at an empty slot. A slot, once set,
// never changes while the table is published: lookups read it without the lock.
struct NameTable
{
    explicit NameTable(size_t capacity) : mask(capacity - 1), slots(new std::atomic<const NameEntry*>[capacity])
    {
        for (size_t i = 0; i < capacity; ++i)
            slots[i].store(nullptr, std::memory_order_relaxed);
    }
    ~NameTable() { delete[] slots; }
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    // For bytes, or for UTF-16 units known to be ASCII: a unit then equals its byte.
    template <class Unit>
    const NameEntry* Find(const Unit* name, size_t length, uint32_t hash) const
    {
        for (size_t i = hash & mask;; i = (i + 1) & mask)
        {
            const NameEntry* entry = slots[i].load(std::memory_order_acquire);
            if (entry == nullptr)
                return nullptr;
            if (entry->hash == hash && entry->length == length && SameBytes(entry->text, name, length))
                return entry;
        }
    }

    void Insert(const NameEntry* entry)
    {
        size_t i = entry->hash & mask;
        while (slots[i].load(std::memory_order_relaxed) != nullptr)
            i = (i + 1) & mask;
        slots[i].store(entry, std::memory_order_release);
    }

    size_t mask;
    std::atomic<const NameEntry*>* slots;
};

// The registry; everything but the published table pointer is touched only under the lock. A
// table replaced by a larger one stays allocated until CleanupNames, as a lookup may still be
// reading it.
struct Registry
{
    std::atomic<NameTable*> table{nullptr};
    std::vector<NameTable*> retired;
    std::vector<NameEntry*> entries;
    std::vector<const char*> ordinaryNames; // by ordinary ID
};

// Never destroyed: a name may still be registered from another object's destructor at exit.
Registry& Names()
{
    static Registry* registry = new Registry();
    return *registry;
}

Mutex& NamesMutex()
{
    static Mutex mutex;
    return mutex;
}

// FNV-1a over the bytes; gives the length too, so a name is read once before the compare.
uint32_t HashName(const char* name, size_t& length)
{
    uint32_t hash = 2166136261u;
    const char* cursor = name;
    for (; *cursor != '\0'; ++cursor)
        hash = (hash ^ static_cast<unsigned char>(*cursor)) * 16777619u;
    length = static_cast<size_t>(cursor - name);
    return hash;
}

// The same hash over units that are all ASCII, with their count known; false at a unit that
// is not.
bool HashAsciiUnits(const uint16_t* units, size_t length, uint32_t& hash)
{
    uint32_t h = 2166136261u;
    uint32_t wide = 0;
    for (size_t i = 0; i < length; ++i)
    {
        wide |= units[i];
        h = (h ^ units[i]) * 16777619u;
    }
    hash = h;
    return wide < 0x80u;
}

char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(AllocateWithLabel(length + 1, 1, kMemDefault, 0, __FILE__, __LINE__));
    std::memcpy(copy, text, length + 1);
    return copy;
}

int BuiltinID(const char* name)
{
    int index = 0;
    if (BuiltinShaderParamNames::FindVector(name, index))
        return static_cast<int>(FastPropertyName::kBuiltinVector | static_cast<uint32_t>(index));
    if (BuiltinShaderParamNames::FindMatrix(name, index))
        return static_cast<int>(FastPropertyName::kBuiltinMatrix | static_cast<uint32_t>(index));
    if (BuiltinShaderParamNames::FindTexEnv(name, index))
        return static_cast<int>(FastPropertyName::kBuiltinTexEnv | static_cast<uint32_t>(index));
    return FastPropertyName::kNotInitialized;
}

constexpr size_t kFirstCapacity = 256;
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
        name = "";
    size_t length = 0;
    const uint32_t hash = HashName(name, length);
    Registry& names = Names();
    if (const NameTable* table = names.table.load(std::memory_order_acquire))
    {
        if (const NameEntry* found = table->Find(name, length, hash))
        {
            index = found->id;
            return;
        }
    }

    MutexLock lock(NamesMutex());
    NameTable* table = names.table.load(std::memory_order_relaxed);
    if (table == nullptr)
    {
        BuiltinShaderParamNames::Init();
        table = new NameTable(kFirstCapacity);
        names.table.store(table, std::memory_order_release);
    }
    // Another thread may have registered it since the lookup above.
    if (const NameEntry* found = table->Find(name, length, hash))
    {
        index = found->id;
        return;
    }

    const int builtin = BuiltinID(name);
    const int id = builtin != kNotInitialized ? builtin : static_cast<int>(names.ordinaryNames.size());
    auto* entry = new NameEntry{hash, id, length, CopyText(name, length)};
    if (builtin == kNotInitialized)
        names.ordinaryNames.push_back(entry->text);
    names.entries.push_back(entry);

    if (names.entries.size() * 2 > table->mask + 1)
    {
        auto* larger = new NameTable((table->mask + 1) * 2);
        for (const NameEntry* existing : names.entries)
            larger->Insert(existing);
        names.retired.push_back(table);
        names.table.store(larger, std::memory_order_release);
    }
    else
    {
        table->Insert(entry);
    }
    index = id;
}

bool FastPropertyName::FindRegisteredAscii(const uint16_t* units, size_t length, int& id)
{
    uint32_t hash;
    if (!HashAsciiUnits(units, length, hash))
        return false;
    const NameTable* table = Names().table.load(std::memory_order_acquire);
    if (table == nullptr)
        return false;
    const NameEntry* found = table->Find(units, length, hash);
    if (found == nullptr)
        return false;
    id = found->id;
    return true;
}

const char* FastPropertyName::GetName() const
{
    if (index == kNotInitialized)
        return kNonInitName;

    const uint32_t category = static_cast<uint32_t>(index) & kCategoryMask;
    const int tableIndex = static_cast<int>(static_cast<uint32_t>(index) & ~kCategoryMask);
    const char* builtin = nullptr;
    switch (category)
    {
    case kBuiltinVector: builtin = BuiltinShaderParamNames::GetVectorName(tableIndex); break;
    case kBuiltinMatrix: builtin = BuiltinShaderParamNames::GetMatrixName(tableIndex); break;
    case kBuiltinTexEnv: builtin = BuiltinShaderParamNames::GetTexEnvName(tableIndex); break;
    default:
    {
        MutexLock lock(NamesMutex());
        const std::vector<const char*>& ordinary = Names().ordinaryNames;
        return static_cast<size_t>(index) < ordinary.size() ? ordinary[static_cast<size_t>(index)] : kNonInitName;
    }
    }
    // A built-in index past its table never came from the registry.
    return builtin != nullptr ? builtin : kNonInitName;
}

void FastPropertyName::CleanupNames()
{
    MutexLock lock(NamesMutex());
    Registry& names = Names();
    delete names.table.exchange(nullptr, std::memory_order_acq_rel);
    for (NameTable* table : names.retired)
        delete table;
    for (NameEntry* entry : names.entries)
    {
        FreeWithLabel(entry->text, kMemDefault);
        delete entry;
    }
    // Swapped with empty ones so the memory goes too.
    std::vector<NameTable*>().swap(names.retired);
    std::vector<NameEntry*>().swap(names.entries);
    std::vector<const char*>().swap(names.ordinaryNames);
    BuiltinShaderParamNames::Cleanup();
}

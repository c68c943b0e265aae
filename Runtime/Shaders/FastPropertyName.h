#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Integer identity of a shader property name. The top two bits give the category: 00 an
// ordinary name (a running number in order of first registration), 01 a built-in vector,
// 10 a built-in matrix, 11 a built-in texture environment; the low bits of a built-in are its
// index into the device's value tables. -1 means not initialised. A name keeps the ID it got
// first for the whole run.
//
// The registry is shared by every thread that creates materials (the loading thread among
// them): registration takes one lock; a name registered already is found in a hash table read
// without it.
struct FastPropertyName
{
    static constexpr int kNotInitialized = -1;
    static constexpr uint32_t kCategoryMask = 0xC0000000u;
    static constexpr uint32_t kBuiltinVector = 0x40000000u;
    static constexpr uint32_t kBuiltinMatrix = 0x80000000u;
    static constexpr uint32_t kBuiltinTexEnv = 0xC0000000u;

    int index = kNotInitialized;

    // Registers the name (the empty text too) and sets index to its ID.
    void Init(const char* name);
    // The ID of a name already registered, given as UTF-16 units that are all ASCII (a managed
    // string read in place), without the lock and without converting it; false when the name
    // is not registered yet or a unit is not ASCII (then convert it and Init).
    static bool FindRegisteredAscii(const uint16_t* units, size_t length, int& id);
    // "<noninit>" for -1 and for an ordinary ID nobody registered; built-ins give the primary
    // table name. The text stays valid until CleanupNames.
    const char* GetName() const;

    // Frees every registered text, the registry and the built-in tables; the next registration
    // starts a fresh registry. No other thread may register or look up names meanwhile.
    static void CleanupNames();

    // Saved as the name text, so an ID never depends on the order a run registered names in.
    // Holds no reference: the remap pass finds nothing here.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    friend bool operator==(const FastPropertyName& a, const FastPropertyName& b) { return a.index == b.index; }
    friend bool operator!=(const FastPropertyName& a, const FastPropertyName& b) { return a.index != b.index; }
    friend bool operator<(const FastPropertyName& a, const FastPropertyName& b) { return a.index < b.index; }
};

template <class TransferFunction>
void FastPropertyName::Transfer(TransferFunction& transfer)
{
    std::string name;
    if (transfer.IsWriting())
        name = GetName();
    transfer.Transfer(name, "name");
    if (transfer.IsReading())
        Init(name.c_str());
}

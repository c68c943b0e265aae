/*
 * Borrows the characters of managed strings and makes owned copies for text that must outlive
 * them; a copy has to go through Release, since no destructor frees it.
 */
#include "Runtime/GUI/TextUtil.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <cstring>

UTF16View UTF16View::Copy() const
{
    UTF16View copy;
    copy.length = length;
    copy.owned = true;
    if (length <= 0 || text == nullptr)
    {
        copy.length = 0;
        return copy;
    }
    // The length counts 16-bit units, so 5 characters take 10 bytes; no terminator is added.
    const size_t bytes = static_cast<size_t>(length) * sizeof(uint16_t);
    uint16_t* storage = static_cast<uint16_t*>(TOVAK_MALLOC(kMemFont, bytes));
    std::memcpy(storage, text, bytes);
    copy.text = storage;
    return copy;
}

void UTF16View::Release()
{
    // Characters borrowed from a managed string are not ours to free.
    if (owned && text != nullptr)
        TOVAK_FREE(kMemFont, const_cast<uint16_t*>(text));
    text = nullptr;
    length = 0;
    owned = false;
}

UTF16View ScriptingStringToUTF16View(ScriptingStringPtr string)
{
    UTF16View view;
    if (string == nullptr)
        return view;
    MonoString* mono = ToMonoString(string);
    const int length = mono_string_length(mono);
    if (length <= 0)
        return view;
    view.text = reinterpret_cast<const uint16_t*>(mono_string_chars(mono));
    view.length = length;
    return view;
}

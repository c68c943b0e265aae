/*
 * Stores a text and its import path, and decides which bytes of an incoming text survive.
 * SetScriptText goes through SetScript, which asks IsTextConvertibleToScriptingString unless the
 * caller wants the bytes untouched. Text that passes is copied whole; other text is reduced to low
 * bytes. Transfer then carries both strings between memory and serialized data.
 */
#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/UTF8Conversion.h"

#include <cstdint>
#include <cstring>
#include <vector>

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Script(LabelledAllocator<char>(kMemSTL)), m_PathName(LabelledAllocator<char>(kMemSTL))
{
}

TextAsset::~TextAsset() = default;

void TextAsset::AfterLoad(int)
{
}

bool IsTextConvertibleToScriptingString(std::string_view text)
{
    // Only the part before the first NUL is judged, so text that starts with NUL passes, yet
    // SetScript stores the bytes after it as well.
    const size_t nul = text.find('\0');
    const size_t length = nul == std::string_view::npos ? text.size() : nul;
    if (length == 0)
        return true;
    // Strict conversion: a cut-off or illegal sequence means the runtime would refuse the text.
    std::vector<uint16_t> units(length);
    // One UTF-16 unit per source byte is always enough: a four-byte sequence gives two units, so
    // the target never fills up early.
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint16_t* target = units.data();
    return ConvertUTF8ToUTF16(&source, source + length, &target, target + length, false) == kUTF8ConversionOK;
}

bool TextAsset::SetScript(std::string_view script, bool keepAsIs)
{
    if (keepAsIs || IsTextConvertibleToScriptingString(script))
    {
        m_Script.assign(script.data(), script.size());
        return true;
    }
    // Built aside under the same label as m_Script, then swapped in. For example 'a', 0xC3, 'b' is
    // ill-formed and leaves "ab"; byte 127 is dropped too.
    LabelledString kept{LabelledAllocator<char>(kMemSTL)};
    kept.reserve(script.size());
    for (char c : script)
        if (static_cast<unsigned char>(c) <= 126)
            kept.push_back(c);
    m_Script.swap(kept);
    return true;
}

bool TextAsset::SetScriptText(std::string_view script)
{
    return SetScript(script, false);
}

const LabelledString& TextAsset::GetScriptClassName() const
{
    // Never destroyed: callers may hold the reference until exit.
    static const LabelledString* const empty = new LabelledString(LabelledAllocator<char>(kMemSTL));
    return *empty;
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The binary transfers ignore the names, so the order of these two calls is the stored layout;
    // reading and writing share it.
    transfer.Transfer(m_Script, "m_Script", kMetaFlagHidden);
    transfer.Transfer(m_PathName, "m_PathName", kMetaFlagHidden);
}

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

void RegisterTextAssetClass()
{
    RegisterClassAfterBase<TextAsset>(&RegisterNamedObjectClass, false);
}

void RegisterTextAssetCallbacks()
{
    RegisterClassCallbacks(TextAsset::GetClassIDStatic(), &RegisterTextAssetClass, nullptr, nullptr);
}

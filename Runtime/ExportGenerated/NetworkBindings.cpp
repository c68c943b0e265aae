/*
 * Bridges script calls on a bit stream to the native packer behind it. Each call first turns the
 * managed object into its packer, then hands over one value, and the same function serves both
 * directions: the packer's reading state decides whether the caller's variable is sent or filled
 * in. Values narrower or wider than the packer's own types go through a local and are copied back.
 * A table pairs the functions with their managed names, and the two functions at the end expose or
 * register it.
 */
#include "Runtime/ExportGenerated/NetworkBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The packer a stream is bound to during its OnSerializeNetworkView call; outside it, none.
StatePacker& Packer(MonoObject* self)
{
    // Stays null when the object is null, when it has no such field or when the field holds null;
    // the three cases end in the same exception.
    StatePacker* packer = nullptr;
    if (self != nullptr)
        if (MonoClassField* field = FindFirstInstanceFieldOfClass(self, "BitStream"))
            mono_field_get_value(self, field, &packer);
    // The dereference below relies on this raise not returning.
    if (packer == nullptr)
        RaiseNullReferenceException();
    return *packer;
}

MonoBoolean BitStream_Get_Custom_PropIsReading(MonoObject* self)
{
    return Packer(self).IsReading() ? 1 : 0;
}

// Derived from the reading state, so exactly one of the two properties is true for a bound stream.
MonoBoolean BitStream_Get_Custom_PropIsWriting(MonoObject* self)
{
    return Packer(self).IsReading() ? 0 : 1;
}

void BitStream_CUSTOM_Serializeb(MonoObject* self, int32_t* value)
{
    StatePacker& packer = Packer(self);
    // Any nonzero int counts as true, and the result is written back as 0 or 1 in both directions:
    // a 5 that is sent leaves the caller's variable at 1.
    bool bit = *value != 0;
    packer.PackBool(bit);
    *value = bit ? 1 : 0;
}

// A char travels as its low 8 bits; reading replaces only those.
void BitStream_CUSTOM_Serializec(MonoObject* self, uint16_t* value)
{
    StatePacker& packer = Packer(self);
    // Example for reading: with *value 0x0141 and an incoming byte 0xE9, the result is 0x01E9. The
    // cast to uint8_t below matters, since low is then negative and its sign extension would set
    // the high byte to 0xFF.
    int8_t low = static_cast<int8_t>(*value & 0xFF);
    packer.PackByte(low);
    if (packer.IsReading())
        *value = static_cast<uint16_t>((*value & 0xFF00u) | static_cast<uint8_t>(low));
}

void BitStream_CUSTOM_Serializes(MonoObject* self, int16_t* value)
{
    Packer(self).PackShort(*value);
}

void BitStream_CUSTOM_Serializei(MonoObject* self, int32_t* value)
{
    StatePacker& packer = Packer(self);
    // The packer works on unsigned bits; the casts there and back keep the pattern, so -1 travels
    // as 0xFFFFFFFF and returns as -1.
    uint32_t bits = static_cast<uint32_t>(*value);
    packer.PackInt(bits);
    *value = static_cast<int32_t>(bits);
}

void BitStream_CUSTOM_Serializef(MonoObject* self, float* value, float maximumDelta)
{
    Packer(self).PackFloat(*value, maximumDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maximumDelta)
{
    Packer(self).PackQuaternion(*value, maximumDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maximumDelta)
{
    Packer(self).PackVector3(*value, maximumDelta);
}

// The managed NetworkViewID has the native three words in the same order.
void BitStream_CUSTOM_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID* viewID)
{
    Packer(self).PackViewID(*viewID);
}

void BitStream_CUSTOM_Serialize(MonoObject* self, MonoString** value)
{
    StatePacker& packer = Packer(self);
    // A null string is sent as an empty one, so the receiver can't tell the two apart.
    std::string text = *value != nullptr ? ScriptingStringToUTF8(*value) : std::string();
    packer.PackString(text);
    // Only reading replaces the caller's string; after writing, a null reference is still null.
    if (packer.IsReading())
        *value = CreateScriptingStringFromStd(text);
}

const ScriptingInternalCall kBitStreamInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.BitStream::get_isReading", &BitStream_Get_Custom_PropIsReading),
    MakeScriptingInternalCall("TovakEngine.BitStream::get_isWriting", &BitStream_Get_Custom_PropIsWriting),
    MakeScriptingInternalCall("TovakEngine.BitStream::Serializeb", &BitStream_CUSTOM_Serializeb),
    MakeScriptingInternalCall("TovakEngine.BitStream::Serializec", &BitStream_CUSTOM_Serializec),
    MakeScriptingInternalCall("TovakEngine.BitStream::Serializes", &BitStream_CUSTOM_Serializes),
    MakeScriptingInternalCall("TovakEngine.BitStream::Serializei", &BitStream_CUSTOM_Serializei),
    MakeScriptingInternalCall("TovakEngine.BitStream::Serializef", &BitStream_CUSTOM_Serializef),
    MakeScriptingInternalCall("TovakEngine.BitStream::INTERNAL_CALL_Serializeq",
                              &BitStream_CUSTOM_INTERNAL_CALL_Serializeq),
    MakeScriptingInternalCall("TovakEngine.BitStream::INTERNAL_CALL_Serializev",
                              &BitStream_CUSTOM_INTERNAL_CALL_Serializev),
    MakeScriptingInternalCall("TovakEngine.BitStream::INTERNAL_CALL_Serializen",
                              &BitStream_CUSTOM_INTERNAL_CALL_Serializen),
    MakeScriptingInternalCall("TovakEngine.BitStream::Serialize", &BitStream_CUSTOM_Serialize),
};
// Stops the build when an entry is added or dropped without updating the count.
static_assert(std::size(kBitStreamInternalCalls) == 11);
} // namespace

std::span<const ScriptingInternalCall> GetBitStreamInternalCalls()
{
    return kBitStreamInternalCalls;
}

void RegisterBitStreamInternalCalls()
{
    AddScriptingInternalCalls(kBitStreamInternalCalls);
}

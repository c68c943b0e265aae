/*
 * Connects managed MaterialPropertyBlock objects to native MaterialPropertyBlock instances.
 * InitBlock allocates a holder and writes its address into the managed object's m_Ptr field; the
 * Add and Clear calls follow that address back through ScriptingObjectToPropertyBlock, and
 * DestroyBlock releases the holder and empties the field. The field's offset is shared by all
 * blocks and stays at -1 until the first InitBlock has found it, so InitBlock has to come before
 * any other call can reach a block.
 */
#include "Runtime/ExportGenerated/MaterialPropertyBlockBindings.h"

#include <mono/metadata/class.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// What the managed block points at. The finaliser thread releases it beside the main thread,
// so the count only changes under the mutex.
struct PropertyBlockHolder
{
    MaterialPropertyBlock block;
    std::mutex mutex;
    int count = 0;
};

// Offset of the managed field holding the holder's address, read from the runtime by name on
// the main thread when the first block is made. The finaliser thread then needs no runtime call.
std::atomic<int> g_HolderOffset{-1};

// Gives the address of the field itself, so InitBlock and DestroyBlock can write it as well as
// read it. A null object or an offset still at -1 gives null instead of a bad address.
PropertyBlockHolder** HolderSlot(MonoObject* self)
{
    const int offset = g_HolderOffset.load(std::memory_order_acquire);
    if (self == nullptr || offset < 0)
        return nullptr;
    return reinterpret_cast<PropertyBlockHolder**>(reinterpret_cast<char*>(self) + offset);
}

PropertyBlockHolder* GetHolder(MonoObject* self)
{
    PropertyBlockHolder** slot = HolderSlot(self);
    return slot != nullptr ? *slot : nullptr;
}

void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self)
{
    // The lookup runs while the offset is still -1; later blocks reuse the stored value, since the
    // field sits at the same place in every instance of the class.
    if (g_HolderOffset.load(std::memory_order_acquire) < 0)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
        // Without the field no holder is made, the offset stays at -1, and later Add or Clear
        // calls raise a NullReferenceException.
        if (field == nullptr)
            return;
        // For a class instance the offset counts from the start of the object, header included, so
        // HolderSlot can add it straight to the object's address.
        g_HolderOffset.store(static_cast<int>(mono_field_get_offset(field)), std::memory_order_release);
    }
    auto* holder = new PropertyBlockHolder();
    *HolderSlot(self) = holder;
    std::lock_guard<std::mutex> lock(holder->mutex);
    holder->count = 1;
}

// Runs on the finaliser thread, possibly after engine shutdown: touches the holder only. The
// mutex is never destroyed while held.
void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self)
{
    PropertyBlockHolder* holder = GetHolder(self);
    if (holder == nullptr)
        return;
    // The result is carried out of the inner scope so that the lock is released before the delete;
    // deleting inside it would leave the guard unlocking a mutex that no longer exists.
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(holder->mutex);
        // InitBlock sets the count to 1, so one DestroyBlock brings it to 0 and frees the holder.
        last = --holder->count <= 0;
    }
    if (last)
        delete holder;
    *HolderSlot(self) = nullptr;
}

void MaterialPropertyBlock_CUSTOM_AddFloat(MonoObject* self, int name, float value)
{
    FastPropertyName id;
    id.index = name;
    ScriptingObjectToPropertyBlock(self).AddFloat(id, value);
}

void AddFourFloats(MonoObject* self, int name, const float* value)
{
    MaterialPropertyBlock& block = ScriptingObjectToPropertyBlock(self);
    FastPropertyName id;
    id.index = name;
    // The shape is one row of four floats; the matrix call passes 4 by 4 instead, sixteen floats
    // read from the same kind of pointer.
    block.AddProperty(id, value, 1, 4, 1);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddVector(MonoObject* self, int name, const float* value)
{
    AddFourFloats(self, name, value);
}

// Colours go in as given: no colour-space conversion.
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddColor(MonoObject* self, int name, const float* value)
{
    AddFourFloats(self, name, value);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddMatrix(MonoObject* self, int name, const float* value)
{
    MaterialPropertyBlock& block = ScriptingObjectToPropertyBlock(self);
    FastPropertyName id;
    id.index = name;
    block.AddProperty(id, value, 4, 4, 1);
}

void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self)
{
    ScriptingObjectToPropertyBlock(self).Clear();
}

const ScriptingInternalCall kMaterialPropertyBlockInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.MaterialPropertyBlock::InitBlock", &MaterialPropertyBlock_CUSTOM_InitBlock),
    MakeScriptingInternalCall("TovakEngine.MaterialPropertyBlock::DestroyBlock",
                              &MaterialPropertyBlock_CUSTOM_DestroyBlock),
    MakeScriptingInternalCall("TovakEngine.MaterialPropertyBlock::AddFloat", &MaterialPropertyBlock_CUSTOM_AddFloat),
    MakeScriptingInternalCall("TovakEngine.MaterialPropertyBlock::INTERNAL_CALL_AddVector",
                              &MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddVector),
    MakeScriptingInternalCall("TovakEngine.MaterialPropertyBlock::INTERNAL_CALL_AddColor",
                              &MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddColor),
    MakeScriptingInternalCall("TovakEngine.MaterialPropertyBlock::INTERNAL_CALL_AddMatrix",
                              &MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddMatrix),
    MakeScriptingInternalCall("TovakEngine.MaterialPropertyBlock::Clear", &MaterialPropertyBlock_CUSTOM_Clear),
};
} // namespace

MaterialPropertyBlock& ScriptingObjectToPropertyBlock(MonoObject* block)
{
    PropertyBlockHolder* holder = GetHolder(block);
    if (holder == nullptr)
        RaiseNullReferenceException();
    // The reference points into the holder, so it is valid until DestroyBlock deletes that holder
    // and must not be kept beyond the call.
    return holder->block;
}

std::span<const ScriptingInternalCall> GetMaterialPropertyBlockInternalCalls()
{
    return kMaterialPropertyBlockInternalCalls;
}

/*
 * Walks an object's fields to reach its references and pass their instance IDs to a functor.
 * TransferRoot calls the object's own Transfer, which calls back here field by field; nested
 * structures and arrays recurse through SerializeTraits, and references end in TransferPPtr. Plain
 * values and raw data go to empty methods. A stack of flag words follows the nesting, so a
 * reference is reported with the flags of its enclosing fields.
 */
#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <vector>

// Visits only the persistent references of an object (and the structures, arrays and pairs
// that can hold them), handing each to a functor that may replace its instance ID.
class RemapTransfer
{
public:
    RemapTransfer(GenerateIDFunctor& functor, bool writeBack, int flags = 0);

    int GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return true; }
    int GetCurrentMetaFlags() const { return m_MetaFlags.back(); }

    template <class T>
    void Transfer(T& data, const char* /*name*/, int metaFlags = 0)
    {
        // Decided at compile time, so a field whose type cannot hold a reference costs nothing
        // here.
        if constexpr (SerializeTraits<T>::kMayContainPPtr)
        {
            if (metaFlags != 0)
                PushMetaFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlags();
        }
    }
    template <class T>
    void TransferBasicData(T&)
    {
    }
    void TransferSInt32(int32_t&, const char*, int = 0) {}
    void TransferUInt32(uint32_t&, const char*, int = 0) {}
    void TransferInt(int&, const char*, int = 0) {}
    void TransferUnsignedInt(unsigned int&, const char*, int = 0) {}

    template <class T>
    void TransferRoot(T& object, const char* /*className*/)
    {
        object.Transfer(*this);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        using Element = typename Container::value_type;
        // Elements bring no flags of their own, so they see the word already on top of the stack.
        if constexpr (SerializeTraits<Element>::kMayContainPPtr)
            for (Element& element : data)
                Transfer(element, "data");
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        const int instanceID = m_Functor.GenerateInstanceID(data.GetInstanceID(), m_MetaFlags.back());
        // Without write-back the functor still sees the ID, but its answer is dropped and the
        // object stays unchanged.
        if (m_WriteBack)
            data.SetInstanceID(instanceID);
    }

    void TransferTypelessData(uint32_t, const char* = "", int = 0) {}
    void Align() {}
    void SetVersion(int) {}
    void AddMetaFlag(int) {}

    // The current word becomes the union of the field's flags and the enclosing ones.
    void PushMetaFlags(int metaFlags) { m_MetaFlags.push_back(metaFlags | m_MetaFlags.back()); }
    // Must match one push: from 0, pushing 4 and then 1 gives 4 and 5, and one pop returns to 4.
    void PopMetaFlags() { m_MetaFlags.pop_back(); }

private:
    GenerateIDFunctor& m_Functor;
    std::vector<int, LabelledAllocator<int>> m_MetaFlags;
    int m_Flags;
    bool m_WriteBack;
};

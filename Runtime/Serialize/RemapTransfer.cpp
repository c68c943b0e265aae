/*
 * Starts the visitor's flag stack with a zero word, so its top exists before any push.
 */
#include "Runtime/Serialize/RemapTransfer.h"

RemapTransfer::RemapTransfer(GenerateIDFunctor& functor, bool writeBack, int flags)
    : m_Functor(functor), m_MetaFlags(LabelledAllocator<int>(kMemSerializationTemp)), m_Flags(flags),
      m_WriteBack(writeBack)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(0);
}

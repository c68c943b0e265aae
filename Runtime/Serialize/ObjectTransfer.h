#pragma once

// Everything a class's .cpp needs to define its four transfer operations.
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

// Defines the four transfer operations of a class declared with DECLARE_OBJECT_SERIALIZE, each
// running its Transfer inside the root node "Base" whose type is the class name, and
// instantiates Transfer for every pass so that derived classes can call it.
#define IMPLEMENT_OBJECT_SERIALIZE(ThisClass)                                                              \
    void ThisClass::TransferBinaryWrite(BinaryWriteTransfer& transfer)                                     \
    {                                                                                                      \
        transfer.TransferRoot(*this, ThisClass::GetClassStringStatic());                                   \
    }                                                                                                      \
    void ThisClass::TransferBinaryRead(BinaryReadTransfer& transfer)                                       \
    {                                                                                                      \
        transfer.TransferRoot(*this, ThisClass::GetClassStringStatic());                                   \
    }                                                                                                      \
    void ThisClass::TransferRemap(RemapTransfer& transfer)                                                 \
    {                                                                                                      \
        transfer.TransferRoot(*this, ThisClass::GetClassStringStatic());                                   \
    }                                                                                                      \
    void ThisClass::TransferTypeTree(TypeTreeTransfer& transfer)                                           \
    {                                                                                                      \
        transfer.TransferRoot(*this, ThisClass::GetClassStringStatic());                                   \
    }                                                                                                      \
    template void ThisClass::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);                          \
    template void ThisClass::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                            \
    template void ThisClass::Transfer<RemapTransfer>(RemapTransfer&);                                      \
    template void ThisClass::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);

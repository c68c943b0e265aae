/*
 * Serializes a layer mask as one unsigned 32-bit value under the name m_Bits.
 */
#pragma once

#include <cstdint>

// A 32-bit mask of layers.
struct BitField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_Bits, "m_Bits");
    }
};

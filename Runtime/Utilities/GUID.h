/*
 * Compares, orders and transfers an identifier held as four words, which are zero by default.
 */
#pragma once

#include <cstdint>

// A 128-bit asset identity as four 32-bit words ("GUID" in serialized files).
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const GUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator<(const GUID& other) const
    {
        // The first differing word decides, data[0] weighing most: {1, 9, 0, 0} sorts before {2,
        // 0, 0, 0}. Equal values give false, as a strict ordering needs.
        for (int i = 0; i < 4; ++i)
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        return false;
    }

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(data[0], "data[0]");
        transfer.TransferUInt32(data[1], "data[1]");
        transfer.TransferUInt32(data[2], "data[2]");
        transfer.TransferUInt32(data[3], "data[3]");
    }
};

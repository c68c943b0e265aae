#pragma once

#include "Runtime/Math/Vector3f.h"

// A 3 x 4 float matrix stored column by column: element (row r, column c) at m_Data[c * 3 + r].
// Files store it row by row, "e00" "e01" "e02" "e03" "e10" ... "e23".
struct Matrix3x4f
{
    float m_Data[12] = {};

    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& Get(int row, int column) { return m_Data[column * 3 + row]; }

    // Row r of the left 3 x 3 part times v.
    float MultiplyRow3(int row, const Vector3f& v) const
    {
        return Get(row, 0) * v.x + Get(row, 1) * v.y + Get(row, 2) * v.z;
    }
    // Row r times (v, 1).
    float MultiplyRow4(int row, const Vector3f& v) const { return MultiplyRow3(row, v) + Get(row, 3); }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[3][4] = {
            {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row][column]);
    }
};

#pragma once

// The names the graphics device supplies values for, in four tables: matrix parameters of GPU
// programs, vectors, matrices and texture environments. An entry's index is the slot of its
// value in the device's built-in value tables. The tables are built on first use (or by Init)
// and are immutable until Cleanup; lookups are exact and case-sensitive.
class BuiltinShaderParamNames
{
public:
    static constexpr int kMatrixParamCount = 16;
    static constexpr int kVectorCount = 96;
    static constexpr int kMatrixCount = 12;
    static constexpr int kTexEnvCount = 14;

    static void Init();
    static void Cleanup();

    // True and the index when the name (or one of its aliases) is in the table.
    static bool FindMatrixParam(const char* name, int& index);
    static bool FindVector(const char* name, int& index);
    static bool FindMatrix(const char* name, int& index);
    static bool FindTexEnv(const char* name, int& index);

    // The primary name of an entry, never an alias; null for an index outside the table.
    static const char* GetMatrixParamName(int index);
    static const char* GetVectorName(int index);
    static const char* GetMatrixName(int index);
    static const char* GetTexEnvName(int index);
};

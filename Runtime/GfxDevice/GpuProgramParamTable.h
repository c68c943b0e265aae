#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"

#include <cstdint>
#include <utility>
#include <vector>

// One uniform of a program: a vector (rows 1, columns 1-4) or a matrix (rows and columns 3
// or 4), named by the FastPropertyName of its engine name.
struct GpuProgramParameter
{
    int nameID = -1;
    int location = -1;
    int arrayCount = 1;
    std::uint8_t rows = 0;
    std::uint8_t columns = 0;
    std::uint8_t padding[2] = {};
};
static_assert(sizeof(GpuProgramParameter) == 16, "parameter records are 16 bytes");

// A sampler of a program; the n-th one added uses texture unit n.
struct GpuProgramTextureParameter
{
    int nameID = -1;
    int location = -1;
    int dimension = 0;
};

// The uniforms one program (one fog variant of it) uses, which the device fills before each
// draw. Lookups by name ID go through two indexes, sorted lazily after parameters were added.
class GpuProgramParamTable
{
public:
    enum IndexState
    {
        kIndexNew = 0,
        kIndexDirty = 1,
        kIndexSorted = 2,
    };
    using Index = std::vector<std::pair<int, int>>; // (name ID, parameter index)

    GpuProgramParamTable();

    void AddVectorParam(int location, int columns, const char* name);
    // A built-in matrix parameter name only fills its built-in entry.
    void AddMatrixParam(int location, const char* name, int rows, int columns);
    void AddTextureParam(int location, const char* name, int dimension);

    // Sorted by name ID.
    const std::vector<GpuProgramParameter>& GetParams();
    const GpuProgramParameter* FindVectorParam(int nameID);
    const GpuProgramParameter* FindMatrixParam(int nameID);

    const std::vector<GpuProgramTextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const BuiltinMatrixParamBinding* GetBuiltinMatrixParams() const { return m_BuiltinMatrixParams; }
    int GetValueSize() const { return m_ValueSize; }
    int GetIndexState() const { return m_IndexState; }

private:
    void SortIfNeeded();
    const GpuProgramParameter* Find(const Index& index, int nameID);

    std::vector<GpuProgramParameter> m_Params;
    Index m_VectorIndex;
    Index m_MatrixIndex;
    std::vector<GpuProgramTextureParameter> m_TextureParams;
    BuiltinMatrixParamBinding m_BuiltinMatrixParams[kBuiltinMatrixBindingCount];
    int m_ValueSize = 0;
    int m_IndexState = kIndexNew;
};

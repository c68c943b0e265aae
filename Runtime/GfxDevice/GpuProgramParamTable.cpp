/*
 * Collects a GPU program's parameters and finds them by name ID. The Add methods append records
 * and add up the space their values take; vector and matrix additions also mark the index dirty.
 * The first lookup or GetParams call after that sorts the parameters and rebuilds the two indexes,
 * so a run of additions costs one sort.
 */
#include "Runtime/GfxDevice/GpuProgramParamTable.h"

#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>

namespace
{
constexpr int kVectorValueSize = 16;
constexpr int kMatrixValueSize = 64;
constexpr int kTextureValueSize = 80;

int NameID(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

bool ByNameID(const std::pair<int, int>& a, const std::pair<int, int>& b)
{
    return a.first < b.first;
}
} // namespace

GpuProgramParamTable::GpuProgramParamTable() = default;

void GpuProgramParamTable::AddVectorParam(int location, int columns, const char* name)
{
    GpuProgramParameter& param = m_Params.emplace_back();
    param.nameID = NameID(name);
    param.location = location;
    param.arrayCount = 1;
    // One row is what files a parameter under vectors when the indexes are built; any other row
    // count files it under matrices.
    param.rows = 1;
    param.columns = static_cast<std::uint8_t>(columns);
    m_ValueSize += kVectorValueSize;
    m_IndexState = kIndexDirty;
}

void GpuProgramParamTable::AddMatrixParam(int location, const char* name, int rows, int columns)
{
    int builtin = 0;
    // A built-in matrix goes into a fixed slot instead of the parameter list. It adds nothing to
    // the value size, can't be found through FindMatrixParam, and a second one with the same name
    // overwrites the first.
    if (BuiltinShaderParamNames::FindMatrixParam(name, builtin))
    {
        BuiltinMatrixParamBinding& entry = m_BuiltinMatrixParams[builtin];
        entry.location = location;
        entry.rows = static_cast<std::int16_t>(rows);
        entry.columns = static_cast<std::int16_t>(columns);
        return;
    }
    GpuProgramParameter& param = m_Params.emplace_back();
    param.nameID = NameID(name);
    param.location = location;
    param.arrayCount = 1;
    param.rows = static_cast<std::uint8_t>(rows);
    param.columns = static_cast<std::uint8_t>(columns);
    m_ValueSize += kMatrixValueSize;
    m_IndexState = kIndexDirty;
}

void GpuProgramParamTable::AddTextureParam(int location, const char* name, int dimension)
{
    GpuProgramTextureParameter& param = m_TextureParams.emplace_back();
    param.nameID = NameID(name);
    param.location = location;
    param.dimension = dimension;
    // Textures stay out of the sorted indexes, so the index state is left alone. One vector, one
    // ordinary matrix and one texture bring the size to 16 + 64 + 80 = 160.
    m_ValueSize += kTextureValueSize;
}

void GpuProgramParamTable::SortIfNeeded()
{
    if (m_IndexState != kIndexDirty)
        return;
    // The indexes store positions in m_Params, so this sort has to come before they are built.
    // Matrix ID 9 and vectors 4 and 7 end up as 4, 7, 9, giving vector entries (4, 0) and (7, 1)
    // and matrix entry (9, 2). Being stable, it keeps parameters with the same ID in the order
    // they were added.
    std::stable_sort(m_Params.begin(), m_Params.end(),
                     [](const GpuProgramParameter& a, const GpuProgramParameter& b) { return a.nameID < b.nameID; });
    m_VectorIndex.clear();
    m_MatrixIndex.clear();
    for (int i = 0; i < static_cast<int>(m_Params.size()); ++i)
    {
        Index& index = m_Params[i].rows == 1 ? m_VectorIndex : m_MatrixIndex;
        index.emplace_back(m_Params[i].nameID, i);
    }
    std::stable_sort(m_VectorIndex.begin(), m_VectorIndex.end(), ByNameID);
    std::stable_sort(m_MatrixIndex.begin(), m_MatrixIndex.end(), ByNameID);
    m_IndexState = kIndexSorted;
}

// The reference shows later additions too, but unsorted until the next call that sorts.
const std::vector<GpuProgramParameter>& GpuProgramParamTable::GetParams()
{
    SortIfNeeded();
    return m_Params;
}

const GpuProgramParameter* GpuProgramParamTable::Find(const Index& index, int nameID)
{
    // ByNameID ignores the second number, so the 0 is only filler. With duplicate IDs the search
    // lands on the first one added.
    const Index::const_iterator it =
        std::lower_bound(index.begin(), index.end(), std::make_pair(nameID, 0), ByNameID);
    if (it == index.end() || it->first != nameID)
        return nullptr;
    return &m_Params[static_cast<size_t>(it->second)];
}

// Not const, since it may sort first. The returned pointer points into m_Params, so don't keep it
// across a later vector or matrix addition, which can move the elements.
const GpuProgramParameter* GpuProgramParamTable::FindVectorParam(int nameID)
{
    SortIfNeeded();
    return Find(m_VectorIndex, nameID);
}

const GpuProgramParameter* GpuProgramParamTable::FindMatrixParam(int nameID)
{
    SortIfNeeded();
    return Find(m_MatrixIndex, nameID);
}

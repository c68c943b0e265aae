#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <cstdint>
#include <vector>

class Mesh;
struct Quaternionf;

using PackedByteArray = std::vector<std::uint8_t, LabelledAllocator<std::uint8_t>>;

// Floats quantised between m_Start and m_Start + m_Range with m_BitSize bits each.
struct PackedFloatVector
{
    std::uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    PackedByteArray m_Data{LabelledAllocator<std::uint8_t>(kMemVertexData)};
    std::uint8_t m_BitSize = 0;

    // Packs chunks floats of components each (chunk j at data + j * strideBytes). adjust widens
    // or narrows bitSize by the range's magnitude.
    void PackFloats(const float* data, int components, int strideBytes, int chunks, int bitSize, bool adjust);
    // Unpacks chunks (−1: all) chunks starting at item firstItem; the vector must be consistent.
    void UnpackFloats(float* out, int components, int strideBytes, int firstItem, int chunks) const;
    // Whether m_Data holds every item and the bit size is at most 32.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unsigned integers of m_BitSize bits each.
struct PackedIntVector
{
    std::uint32_t m_NumItems = 0;
    PackedByteArray m_Data{LabelledAllocator<std::uint8_t>(kMemVertexData)};
    std::uint8_t m_BitSize = 0;

    void PackInts(const std::uint32_t* values, int count);
    void PackUInt16(const std::uint16_t* values, int count);
    // m_NumItems values; the vector must be consistent.
    void UnpackInts(std::uint32_t* out) const;
    void UnpackUInt16(std::uint16_t* out) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions in 32 bits each: the largest component is left out and rebuilt.
struct PackedQuatVector
{
    std::uint32_t m_NumItems = 0;
    PackedByteArray m_Data{LabelledAllocator<std::uint8_t>(kMemVertexData)};

    void PackQuats(const Quaternionf* values, int count);
    // m_NumItems quaternions; the vector must be consistent.
    void UnpackQuats(Quaternionf* out) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

// The stored form of a compressed mesh; an absent channel is an empty vector.
struct CompressedMesh
{
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    PackedIntVector m_Colors;

    // Every array from the mesh. All non-zero levels share one set of bit sizes.
    void Compress(const Mesh& mesh, int level);
    // Rebuilds the mesh's index buffer, vertices, bind poses (when stored) and skin. False, with
    // the mesh untouched, when the arrays cannot describe a mesh: item counts that do not match
    // one another or the stored bytes, or a skin stream that runs past its vertices or bones.
    bool Decompress(Mesh& mesh) const;
    bool IsDecompressible() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

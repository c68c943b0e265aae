#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Matrix3x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <vector>

class Renderer;

// Nine spherical-harmonics coefficients per colour channel: float 3k + c is coefficient k of
// channel c (0 red, 1 green, 2 blue), the layout of the render loops' lighting coefficients.
struct LightProbeCoefficients
{
    static constexpr int kCount = 27;
    float sh[kCount] = {};

    static const char* GetTypeString() { return "LightProbeCoefficients"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kCount] = {
            "sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",  "sh[7]",  "sh[8]",
            "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};

// One cell of the probes' tetrahedral subdivision. An inner cell has four probes and the inverse
// of its edge vectors to vertex 3 in the matrix; an outer cell (indices[3] negative: -1 cubic,
// other values quadratic) reaches from a hull face to infinity, its matrix holding the extrusion
// polynomial's coefficients. neighbors[i] is the cell across the face opposite vertex i; an outer
// cell's neighbour 3 is the inner cell across its hull face.
struct Tetrahedron
{
    int indices[4] = {-1, -1, -1, -1};
    int neighbors[4] = {-1, -1, -1, -1};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbors[i]);
        transfer.Transfer(matrix, "matrix");
    }
};

template <>
struct SerializeTraits<LightProbeCoefficients> : MathSerializeTraits<LightProbeCoefficients>
{
    static const char* GetTypeString() { return LightProbeCoefficients::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(LightProbeCoefficients& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <>
struct SerializeTraits<Matrix3x4f> : MathSerializeTraits<Matrix3x4f>
{
    static const char* GetTypeString() { return Matrix3x4f::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(Matrix3x4f& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <>
struct SerializeTraits<Tetrahedron> : MathSerializeTraits<Tetrahedron>
{
    static const char* GetTypeString() { return Tetrahedron::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(Tetrahedron& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// The extrusion parameter t of an outer cell: the root of t^3 + a t^2 + b t + c (in double
// precision) or of a t^2 + b t + c. Never NaN for finite input.
float SolveCubicExtrusion(double a, double b, double c);
float SolveQuadraticExtrusion(float a, float b, float c);

// A level's baked light probes (class 197): probe positions, their coefficients and the cells
// that interpolate between them. Nothing here bakes: the cells come with the asset, and an asset
// whose cells name probes or neighbours it does not have is treated as having no cells.
class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes, NamedObject, 197)
    DECLARE_OBJECT_SERIALIZE()
public:
    LightProbes(MemoryLabel label, ObjectCreationMode mode);

    int GetProbeCount() const { return static_cast<int>(m_BakedPositions.size()); }
    int GetTetrahedraCount() const { return static_cast<int>(m_Tetrahedra.size()); }
    const std::vector<Vector3f>& GetPositions() const { return m_BakedPositions; }
    const std::vector<LightProbeCoefficients>& GetCoefficients() const { return m_BakedCoefficients; }
    const std::vector<Tetrahedron>& GetTetrahedra() const { return m_Tetrahedra; }
    const std::vector<Vector3f>& GetHullRays() const { return m_HullRays; }

    // Replaces everything at once, as a load does (the data builder and tests); the same checks.
    void SetBakedData(std::vector<Vector3f> positions, std::vector<LightProbeCoefficients> coefficients,
                      std::vector<Tetrahedron> tetrahedra, std::vector<Vector3f> hullRays);
    // count must be the probe count x 27; otherwise the error and nothing changes.
    void SetCoefficients(const float* data, int count);

    // The 27 interpolated coefficients at position. tetIndex is the cell to start from (out of
    // range: the renderer's last cell, else cell 0) and receives the cell the walk ended in, -1
    // without cells; weights receives the four weights there. On success the renderer remembers
    // the cell for its next lookup. Allocates nothing.
    void GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float* coefficients, int& tetIndex,
                                   Vector4f& weights) const;
    // The four weights of position in a cell; a negative weight means outside.
    void GetBarycentrics(const Vector3f& position, int cell, Vector4f& weights) const;
    // Walks from tetIndex towards position through at most one step per cell; tetIndex ends on
    // the cell reached (outside the range when the walk left the cells; -1, with zero weights,
    // when there are no cells) and weights hold that cell's weights when it is in range.
    void FindTetrahedron(const Vector3f& position, int& tetIndex, Vector4f& weights) const;

private:
    // False, with the error, when a cell names a probe or neighbour that does not exist, the
    // coefficients do not match the probes or outer cells lack hull rays; the cells are then
    // dropped.
    bool ValidateCells();
    // FindTetrahedron's body, inlined into the lookup.
    void Walk(const Vector3f& position, int& tetIndex, Vector4f& weights) const;
    void InnerCellWeights(const Tetrahedron& tet, const Vector3f& position, Vector4f& weights) const;
    void OuterCellWeights(const Tetrahedron& tet, const Vector3f& position, Vector4f& weights) const;

    std::vector<Vector3f> m_BakedPositions;
    std::vector<LightProbeCoefficients> m_BakedCoefficients;
    std::vector<Tetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;
};

// The light probes of the scene's lightmap settings, or null.
LightProbes* GetCurrentLightProbes();

void RegisterLightProbesClass();
void RegisterLightProbesCallbacks();

#include "Runtime/Camera/LightProbes.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace
{
// Positions and hull rays: the binary reader takes them as one block of count x 12 bytes.
template <class TransferFunction>
void TransferVector3Block(TransferFunction& transfer, std::vector<Vector3f>& data, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        static_assert(sizeof(Vector3f) == 12, "positions are read as packed floats");
        int32_t count = 0;
        transfer.TransferBasicData(count);
        if (!transfer.AcceptCount(count, sizeof(Vector3f)))
        {
            data.clear();
            return;
        }
        data.resize(static_cast<size_t>(count));
        if (count > 0)
            transfer.GetCachedReader().ReadBytes(data.data(), sizeof(Vector3f) * static_cast<size_t>(count));
    }
    else
    {
        transfer.Transfer(data, name, kMetaFlagHidden);
    }
}

// Twice the signed area of the triangle projected onto the plane that drops axis.
float Component(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

float ProjectedArea(const Vector3f& a, const Vector3f& b, const Vector3f& c, int axis)
{
    const int i = axis == 0 ? 1 : 0;
    const int j = axis == 2 ? 1 : 2;
    return (Component(b, i) - Component(a, i)) * (Component(c, j) - Component(a, j)) -
           (Component(c, i) - Component(a, i)) * (Component(b, j) - Component(a, j));
}

bool InRange(int value, int count)
{
    return value >= 0 && value < count;
}

// out[k] = w0 a[k] + w1 b[k] + w2 c[k] + w3 d[k] for the 27 coefficients, summed in that order.
// With SSE the sums go four at a time in seven groups, the last one starting at 23 so that it
// overlaps the one before (float 23 is written twice, with the same value) instead of leaving a
// tail of three done one by one; the blend is most of a lookup that finds its cell at once.
void BlendCoefficients(const float* a, const float* b, const float* c, const float* d, float w0, float w1, float w2,
                       float w3, float* out)
{
    static_assert(LightProbeCoefficients::kCount == 27, "seven groups of four cover the coefficients");
#if defined(__SSE2__)
    const __m128 v0 = _mm_set1_ps(w0);
    const __m128 v1 = _mm_set1_ps(w1);
    const __m128 v2 = _mm_set1_ps(w2);
    const __m128 v3 = _mm_set1_ps(w3);
    const auto group = [&](int k) {
        __m128 sum = _mm_mul_ps(v0, _mm_loadu_ps(a + k));
        sum = _mm_add_ps(sum, _mm_mul_ps(v1, _mm_loadu_ps(b + k)));
        sum = _mm_add_ps(sum, _mm_mul_ps(v2, _mm_loadu_ps(c + k)));
        sum = _mm_add_ps(sum, _mm_mul_ps(v3, _mm_loadu_ps(d + k)));
        _mm_storeu_ps(out + k, sum);
    };
    group(0);
    group(4);
    group(8);
    group(12);
    group(16);
    group(20);
    group(23);
#else
    for (int k = 0; k < LightProbeCoefficients::kCount; ++k)
        out[k] = w0 * a[k] + w1 * b[k] + w2 * c[k] + w3 * d[k];
#endif
}
} // namespace

float SolveCubicExtrusion(double a, double b, double c)
{
    const double g = a / 3.0;
    const double h = b / 3.0 - g * g;
    const double i = g * g * g - b * g / 2.0 + c / 2.0;
    const double j = h * h * h + i * i;
    double t;
    if (j >= 0.0)
    {
        const double root = std::sqrt(j);
        double u = std::cbrt(root - i);
        // root = i makes h 0: the other Cardano term is the same root.
        if (u == 0.0)
            u = std::cbrt(-i - root);
        t = u == 0.0 ? -g : u - h / u - g;
    }
    else
    {
        const double rho = std::sqrt(-h * h * h);
        const double u = std::cbrt(rho);
        // Rounding near a double root can push the cosine just outside [-1, 1].
        const double theta = std::acos(std::clamp(-i / rho, -1.0, 1.0));
        t = std::cos(theta / 3.0) * (u - h / u) - g;
    }
    return static_cast<float>(t);
}

float SolveQuadraticExtrusion(float a, float b, float c)
{
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f)
        return 0.0f;
    return (std::sqrt(d) - b) / (2.0f * a);
}

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferVector3Block(transfer, m_BakedPositions, "bakedPositions");
    transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "tetrahedra", kMetaFlagHidden);
    TransferVector3Block(transfer, m_HullRays, "hullRays");
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        ValidateCells();
}

IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

void LightProbes::SetBakedData(std::vector<Vector3f> positions, std::vector<LightProbeCoefficients> coefficients,
                               std::vector<Tetrahedron> tetrahedra, std::vector<Vector3f> hullRays)
{
    m_BakedPositions = std::move(positions);
    m_BakedCoefficients = std::move(coefficients);
    m_Tetrahedra = std::move(tetrahedra);
    m_HullRays = std::move(hullRays);
    ValidateCells();
}

bool LightProbes::ValidateCells()
{
    const int probes = GetProbeCount();
    const int cells = GetTetrahedraCount();
    if (cells == 0)
        return true;
    bool valid = static_cast<int>(m_BakedCoefficients.size()) == probes;
    bool hasOuterCell = false;
    for (const Tetrahedron& cell : m_Tetrahedra)
    {
        for (int k = 0; k < 3; ++k)
            valid = valid && InRange(cell.indices[k], probes);
        valid = valid && cell.indices[3] < probes;
        for (int neighbor : cell.neighbors)
            valid = valid && neighbor < cells;
        hasOuterCell = hasOuterCell || cell.indices[3] < 0;
    }
    if (hasOuterCell && static_cast<int>(m_HullRays.size()) < probes)
        valid = false;
    if (valid)
        return true;
    ErrorStringObject(FormatString("Light probes '%s' are damaged: their cells name probes or neighbours that do "
                                   "not exist. They are used without cells.",
                                   GetName())
                          .c_str(),
                      GetInstanceID());
    m_Tetrahedra.clear();
    return false;
}

void LightProbes::SetCoefficients(const float* data, int count)
{
    const int probes = GetProbeCount();
    if (data == nullptr || count != probes * LightProbeCoefficients::kCount)
    {
        ErrorString(FormatString("Number of coefficient sets (%i) has to be equal to current light probe count (%i).",
                                 count / LightProbeCoefficients::kCount, probes)
                        .c_str());
        return;
    }
    m_BakedCoefficients.resize(static_cast<size_t>(probes));
    for (int p = 0; p < probes; ++p)
        std::copy(data + p * LightProbeCoefficients::kCount, data + (p + 1) * LightProbeCoefficients::kCount,
                  m_BakedCoefficients[static_cast<size_t>(p)].sh);
}

void LightProbes::GetBarycentrics(const Vector3f& position, int cell, Vector4f& weights) const
{
    const Tetrahedron& tet = m_Tetrahedra[static_cast<size_t>(cell)];
    if (tet.indices[3] >= 0)
        InnerCellWeights(tet, position, weights);
    else
        OuterCellWeights(tet, position, weights);
}

inline void LightProbes::InnerCellWeights(const Tetrahedron& tet, const Vector3f& position, Vector4f& weights) const
{
    const Vector3f v = position - m_BakedPositions[static_cast<size_t>(tet.indices[3])];
    weights.x = tet.matrix.MultiplyRow3(0, v);
    weights.y = tet.matrix.MultiplyRow3(1, v);
    weights.z = tet.matrix.MultiplyRow3(2, v);
    weights.w = 1.0f - weights.x - weights.y - weights.z;
}

void LightProbes::OuterCellWeights(const Tetrahedron& tet, const Vector3f& position, Vector4f& weights) const
{

    const Vector3f& v0 = m_BakedPositions[static_cast<size_t>(tet.indices[0])];
    const Vector3f& v1 = m_BakedPositions[static_cast<size_t>(tet.indices[1])];
    const Vector3f& v2 = m_BakedPositions[static_cast<size_t>(tet.indices[2])];
    // On the inner side of the hull face: the walk goes on to the inner cell behind it.
    if (Dot(position - v0, Cross(v2 - v0, v1 - v0)) < 0.0f)
    {
        weights = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return;
    }
    const float a = tet.matrix.MultiplyRow4(0, position);
    const float b = tet.matrix.MultiplyRow4(1, position);
    const float c = tet.matrix.MultiplyRow4(2, position);
    const float t = tet.indices[3] == -1 ? SolveCubicExtrusion(a, b, c) : SolveQuadraticExtrusion(a, b, c);

    const Vector3f p0 = v0 + m_HullRays[static_cast<size_t>(tet.indices[0])] * t;
    const Vector3f p1 = v1 + m_HullRays[static_cast<size_t>(tet.indices[1])] * t;
    const Vector3f p2 = v2 + m_HullRays[static_cast<size_t>(tet.indices[2])] * t;
    const Vector3f normal = Cross(p1 - p0, p2 - p0);
    const float nx = std::fabs(normal.x);
    const float ny = std::fabs(normal.y);
    const float nz = std::fabs(normal.z);
    const int axis = nx >= ny && nx >= nz ? 0 : (ny >= nz ? 1 : 2);
    const float area = ProjectedArea(p0, p1, p2, axis);
    weights.x = ProjectedArea(position, p1, p2, axis) / area;
    weights.y = ProjectedArea(p0, position, p2, axis) / area;
    weights.z = 1.0f - weights.x - weights.y;
    weights.w = 0.0f;
}

void LightProbes::FindTetrahedron(const Vector3f& position, int& tetIndex, Vector4f& weights) const
{
    Walk(position, tetIndex, weights);
}

// Inlined into the lookup: a call there costs about as much as a step of the walk.
[[gnu::always_inline]] inline void LightProbes::Walk(const Vector3f& position, int& tetIndex, Vector4f& weights) const
{
    const int cells = GetTetrahedraCount();
    if (cells == 0)
    {
        tetIndex = -1;
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The cell and its weights stay in locals until the walk ends: stored through the references
    // at every step, they would go to memory and back, as the compiler cannot tell what those
    // alias.
    int cell = InRange(tetIndex, cells) ? tetIndex : 0;
    Vector4f w;
    bool stopped = false;
    for (int step = 0; step < cells; ++step)
    {
        const Tetrahedron& tet = m_Tetrahedra[static_cast<size_t>(cell)];
        if (tet.indices[3] >= 0)
            InnerCellWeights(tet, position, w);
        else
        {
            // Through a temporary, so that w (whose address would escape into the call) can
            // stay in registers on the inner cells' path.
            Vector4f outer;
            OuterCellWeights(tet, position, outer);
            w = outer;
        }
        if (w.x >= 0.0f && w.y >= 0.0f && w.z >= 0.0f && w.w >= 0.0f)
        {
            stopped = true;
            break;
        }
        int next;
        if (w.x < w.y && w.x < w.z && w.x < w.w)
            next = tet.neighbors[0];
        else if (w.y < w.z && w.y < w.w)
            next = tet.neighbors[1];
        else if (w.z < w.w)
            next = tet.neighbors[2];
        else
            next = tet.neighbors[3];
        cell = next;
        // A face without a neighbour: the walk ends outside the cells, the weights those of the
        // cell it left.
        if (!InRange(cell, cells))
        {
            stopped = true;
            break;
        }
    }
    // Out of steps: the weights are those of the cell the walk ended in, so they and its probes
    // belong together.
    if (!stopped)
    {
        Vector4f last;
        GetBarycentrics(position, cell, last);
        w = last;
    }
    tetIndex = cell;
    weights = w;
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float* coefficients,
                                            int& tetIndex, Vector4f& weights) const
{
    // Every way out without a cell leaves zero coefficients; a found cell overwrites all 27.
    const int cells = GetTetrahedraCount();
    if (cells == 0)
    {
        std::fill(coefficients, coefficients + LightProbeCoefficients::kCount, 0.0f);
        tetIndex = -1;
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The cell and weights are worked on in locals and stored once: through the references the
    // compiler would write and read them again around every store it cannot tell apart.
    int cell = tetIndex;
    if (!InRange(cell, cells) && renderer != nullptr)
        cell = renderer->GetLastLightProbeTetIndex();
    Vector4f w;
    Walk(position, cell, w);
    tetIndex = cell;
    weights = w;
    if (!InRange(cell, cells))
    {
        std::fill(coefficients, coefficients + LightProbeCoefficients::kCount, 0.0f);
        return;
    }
    if (renderer != nullptr)
        renderer->GetLastLightProbeTetIndex() = cell;

    // An outer cell's fourth probe is a set of zeros with weight 0.
    static const float kNoProbe[LightProbeCoefficients::kCount] = {};
    const Tetrahedron& tet = m_Tetrahedra[static_cast<size_t>(cell)];
    const float* sh0 = m_BakedCoefficients[static_cast<size_t>(tet.indices[0])].sh;
    const float* sh1 = m_BakedCoefficients[static_cast<size_t>(tet.indices[1])].sh;
    const float* sh2 = m_BakedCoefficients[static_cast<size_t>(tet.indices[2])].sh;
    const float* sh3 = tet.indices[3] >= 0 ? m_BakedCoefficients[static_cast<size_t>(tet.indices[3])].sh : kNoProbe;
    BlendCoefficients(sh0, sh1, sh2, sh3, w.x, w.y, w.z, tet.indices[3] >= 0 ? w.w : 0.0f, coefficients);
}

LightProbes* GetCurrentLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

void RegisterLightProbesClass()
{
    RegisterClassAfterBase<LightProbes>(&RegisterNamedObjectClass, false);
}

void RegisterLightProbesCallbacks()
{
    RegisterClassCallbacks(LightProbes::GetClassIDStatic(), &RegisterLightProbesClass, nullptr, nullptr);
}

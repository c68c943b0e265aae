/*
 * Builds small tetrahedral probe meshes by hand and checks which cell a position lands in, the
 * four weights it gets there and the coefficients they blend. Most tests pass positions, cells and
 * hull rays through SetBakedData, run the face-to-face walk with GetInterpolatedLightProbe, and
 * compare the result with values small enough to work out on paper. The open cell outside the hull
 * has its own fixture, and the polynomial solvers are also tested without an asset. The rest
 * covers rejected bake data, the serialized layout and how the current probe set is found.
 */
#include "Runtime/Camera/LightProbes.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/LightingAssetTestSupport.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "tools/DataBuilder/LightProbeCells.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Cells = std::vector<std::array<int, 4>>;

// Probe p has red coefficient 0 equal to p + 1 (and coefficient 8 of blue equal to -p), so a
// result names the probes and weights that made it.
std::vector<LightProbeCoefficients> Coefficients(size_t count)
{
    std::vector<LightProbeCoefficients> coefficients(count);
    for (size_t p = 0; p < count; ++p)
    {
        coefficients[p].sh[0] = static_cast<float>(p + 1);
        coefficients[p].sh[26] = -static_cast<float>(p);
    }
    return coefficients;
}

// Probe 0 sits at the origin and the others one unit along each axis, so the weights of (x, y, z)
// are (1 - x - y - z, x, y, z). The expected values below rely on this.
const std::vector<Vector3f> kUnitTetrahedron = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

class LightProbesTest : public LightingAssetTest
{
protected:
    // Creates one coefficient set per position, so the data passes the count check in
    // SetBakedData. The empty default for hullRays suits meshes made of closed cells; a mesh with
    // an open cell has to supply rays.
    LightProbes* Probes(const std::vector<Vector3f>& positions, std::vector<Tetrahedron> cells,
                        std::vector<Vector3f> hullRays = {})
    {
        LightProbes* probes = Make<LightProbes>();
        probes->SetBakedData(positions, Coefficients(positions.size()), std::move(cells), std::move(hullRays));
        return probes;
    }
    // Holds the three outputs of one lookup. cell goes both ways: it carries the start cell in and
    // the final cell out, with -1 for no cell. sh is not initialised here, so a zero found after a
    // failed lookup was written by the call.
    struct Lookup
    {
        float sh[27];
        int cell;
        Vector4f weights;
    };
    static Lookup Interpolate(const LightProbes& probes, const Vector3f& position, Renderer* renderer = nullptr,
                              int start = -1)
    {
        Lookup lookup;
        lookup.cell = start;
        probes.GetInterpolatedLightProbe(position, renderer, lookup.sh, lookup.cell, lookup.weights);
        return lookup;
    }
};

void ExpectWeights(const Vector4f& actual, const Vector4f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

TEST_F(LightProbesTest, OneInnerCellInterpolatesBetweenItsProbes)
{
    // All four weights are 0.25 at this centre, which gives red (1 + 2 + 3 + 4) / 4 = 2.5 and blue
    // -(0 + 1 + 2 + 3) / 4 = -1.5.
    LightProbes* probes = Probes(kUnitTetrahedron, LightProbeCells::InnerCells(kUnitTetrahedron, {{0, 1, 2, 3}}));
    EXPECT_EQ(probes->GetClassID(), 197);
    ASSERT_EQ(probes->GetTetrahedraCount(), 1);

    Lookup centre = Interpolate(*probes, Vector3f(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(centre.cell, 0);
    ExpectWeights(centre.weights, Vector4f(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_NEAR(centre.sh[0], 2.5f, 1e-5f);
    EXPECT_NEAR(centre.sh[26], -1.5f, 1e-5f);

    // Exactly on probe 1, three weights are zero and the point still counts as inside, so the
    // result is that probe's own red value, 1 + 1 = 2.
    Lookup vertex = Interpolate(*probes, Vector3f(1.0f, 0.0f, 0.0f));
    ExpectWeights(vertex.weights, Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(vertex.sh[0], 2.0f);

    // No cells: zero coefficients and no cell.
    LightProbes* empty = Probes(kUnitTetrahedron, {});
    // The start cell is given as 0 although no cell exists. The lookup has to answer -1 instead of
    // handing the hint back.
    Lookup none = Interpolate(*empty, Vector3f(0.25f, 0.25f, 0.25f), nullptr, 0);
    EXPECT_EQ(none.cell, -1);
    ExpectWeights(none.weights, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(none.sh[0], 0.0f);
    // The walk on its own has no cell to end in either.
    int cell = 0;
    // Starting from ones shows that the walk itself writes the zeros when it finds no cell.
    Vector4f weights(1, 1, 1, 1);
    empty->FindTetrahedron(Vector3f(0.25f, 0.25f, 0.25f), cell, weights);
    EXPECT_EQ(cell, -1);
    ExpectWeights(weights, Vector4f(0, 0, 0, 0));
}

TEST_F(LightProbesTest, WalkCrossesSharedFacesAndStopsOnThem)
{
    std::vector<Vector3f> positions = kUnitTetrahedron;
    positions.push_back(Vector3f(1, 1, 1));
    // The second cell joins probes 1, 2 and 3 to a new probe 4 at (1, 1, 1), so the two cells
    // share the face x + y + z = 1.
    LightProbes* probes = Probes(positions, LightProbeCells::InnerCells(positions, {{0, 1, 2, 3}, {1, 2, 3, 4}}));
    // neighbors[i] is the cell across the face opposite vertex i. The shared face lies opposite
    // probe 0, which is slot 0 of cell 0, and opposite probe 4, which is slot 3 of cell 1.
    ASSERT_EQ(probes->GetTetrahedra()[0].neighbors[0], 1);
    ASSERT_EQ(probes->GetTetrahedra()[1].neighbors[3], 0);

    // On the shared face: a zero weight counts as inside, so neither start takes a step.
    for (int start : {0, 1})
    {
        // The coordinates add up to 1, so the vertex opposite the shared face gets weight 0 from
        // either side. Probes 1, 2 and 3 take 0.25, 0.25 and 0.5, which gives red 0.5 + 0.75 + 2 =
        // 3.25 for both starts.
        Lookup onFace = Interpolate(*probes, Vector3f(0.25f, 0.25f, 0.5f), nullptr, start);
        EXPECT_EQ(onFace.cell, start);
        EXPECT_EQ(start == 0 ? onFace.weights.x : onFace.weights.w, 0.0f);
        EXPECT_NEAR(onFace.sh[0], 0.25f * 2 + 0.25f * 3 + 0.5f * 4, 1e-5f);
    }
    // Here w0 = 1 - 1.75 = -0.75, so the walk leaves cell 0 through face 0. In cell 1 the weights
    // are 0.125, 0.125, 0.375 and 0.375, none negative, and it stops there.
    Lookup across = Interpolate(*probes, Vector3f(0.5f, 0.5f, 0.75f), nullptr, 0);
    EXPECT_EQ(across.cell, 1);
}

TEST_F(LightProbesTest, TiesGoToTheLaterNeighbour)
{
    // Cell 0 sends the walk across face 0 or face 1; cells 1 and 2 are the same large cell over
    // different probes.
    std::vector<Vector3f> positions = kUnitTetrahedron;
    // Big enough to hold the test point with four positive weights, so the walk ends in whichever
    // copy it enters first. The copies become probes 4 to 7 and 8 to 11.
    const Vector3f large[4] = {{-100, -100, -100}, {100, -100, -100}, {0, 100, -100}, {0, 0, 100}};
    for (int copy = 0; copy < 2; ++copy)
        positions.insert(positions.end(), large, large + 4);
    std::vector<Tetrahedron> cells = LightProbeCells::InnerCells(positions, {{0, 1, 2, 3}, {4, 5, 6, 7}});
    cells.push_back(cells[1]);
    for (int i = 0; i < 4; ++i)
        cells[2].indices[i] = 8 + i;
    // The two tied faces lead to different cells, so the final cell tells which face was chosen.
    // Face 1, the later one, leads to cell 1.
    cells[0].neighbors[0] = 2;
    cells[0].neighbors[1] = 1;
    LightProbes* probes = Probes(positions, cells);
    // P - V3 = (-1, 1, 1): w0 = w1 = -1, w2 = 1, w3 = 2.
    Vector4f weights;
    probes->GetBarycentrics(Vector3f(-1, 1, 2), 0, weights);
    ExpectWeights(weights, Vector4f(-1, -1, 1, 2));
    // Both negative weights equal -1, and the expected cell 1 means that the later index wins the
    // tie. Probes 4 to 7 have red 5 to 8, so their blend lies between 4 and 9, while probes 8 to
    // 11 would give at least 9.
    Lookup lookup = Interpolate(*probes, Vector3f(-1, 1, 2), nullptr, 0);
    EXPECT_EQ(lookup.cell, 1);
    EXPECT_GT(lookup.sh[0], 4.0f);
    EXPECT_LT(lookup.sh[0], 9.0f) << "probes 4 to 7, not 8 to 11";
}

// The unit cell and one open cell over its face x + y + z = 1, all hull rays (1, 1, 1): the
// moved face is the plane x + y + z = 1 + 3t, a linear extrusion (quadratic cell with a = 0).
class OuterCellTest : public LightProbesTest
{
protected:
    // Returns a mesh with the closed cell at index 0 and the open one at index 1, linked both
    // ways: face 0 of the inner cell leads out and neighbors[3] of the outer cell leads back.
    // Tests that cut the links rely on exactly these two slots.
    LightProbes* TwoCells()
    {
        std::vector<Tetrahedron> cells = LightProbeCells::InnerCells(kUnitTetrahedron, {{0, 1, 2, 3}});
        Tetrahedron outer;
        // Ordered so that (V2 - V0) x (V1 - V0) points out of the hull.
        outer.indices[0] = 1;
        outer.indices[1] = 3;
        outer.indices[2] = 2;
        // The open side has no fourth probe; a negative value stands in that slot. The weight
        // there reports only whether the point lies behind the hull face.
        outer.indices[3] = -2;
        outer.neighbors[3] = 0;
        // Applied to a position, the matrix rows give the coefficients a, b and c of the extrusion
        // polynomial. Row 1 is the constant -3 and row 2 is x + y + z - 1, so -3t + c = 0 and t =
        // c / 3. For (1, 1, 1), c = 2 and t = 2/3, which puts the moved face on x + y + z = 3,
        // through the point.
        outer.matrix.Get(1, 3) = -3.0f;
        outer.matrix.Get(2, 0) = 1.0f;
        outer.matrix.Get(2, 1) = 1.0f;
        outer.matrix.Get(2, 2) = 1.0f;
        outer.matrix.Get(2, 3) = -1.0f;
        cells[0].neighbors[0] = 1;
        cells.push_back(outer);
        return Probes(kUnitTetrahedron, cells, std::vector<Vector3f>(4, Vector3f(1, 1, 1)));
    }
};

TEST_F(OuterCellTest, OutsideTheHullThreeProbesContribute)
{
    LightProbes* probes = TwoCells();
    ASSERT_EQ(probes->GetTetrahedraCount(), 2);
    // From cell 0 the weights are (-2, 1, 1, 1), so the walk goes out through face 0. The moved
    // triangle has its centre at (1, 1, 1), hence the equal thirds.
    Lookup lookup = Interpolate(*probes, Vector3f(1, 1, 1), nullptr, 0);
    EXPECT_EQ(lookup.cell, 1);
    const float third = 1.0f / 3.0f;
    ExpectWeights(lookup.weights, Vector4f(third, third, third, 0.0f));
    // Probes 1, 3 and 2 (coefficients 2, 4, 3) a third each; probe 0 not at all.
    EXPECT_NEAR(lookup.sh[0], 3.0f, 1e-5f);
    EXPECT_NEAR(lookup.sh[26], -2.0f, 1e-5f);
}

TEST_F(OuterCellTest, BehindTheHullFaceGoesToTheInnerCell)
{
    LightProbes* probes = TwoCells();
    Vector4f weights;
    // Here x + y + z - 1 = -0.25, so the point is behind the hull face. Instead of real weights
    // the cell answers with a fixed vector whose one negative entry is slot 3, which steers the
    // walk through neighbors[3] to cell 0.
    probes->GetBarycentrics(Vector3f(0.25f, 0.25f, 0.25f), 1, weights);
    EXPECT_EQ(weights, Vector4f(0.0f, 0.0f, 0.0f, -1.0f));
    Lookup lookup = Interpolate(*probes, Vector3f(0.25f, 0.25f, 0.25f), nullptr, 1);
    EXPECT_EQ(lookup.cell, 0);
    EXPECT_NEAR(lookup.sh[0], 2.5f, 1e-5f);
}

TEST_F(OuterCellTest, RendererRemembersItsCellOnlyAfterASuccessfulWalk)
{
    LightProbes* probes = TwoCells();
    TestRenderer* renderer = Make<TestRenderer>();
    ASSERT_EQ(renderer->GetLastLightProbeTetIndex(), -1);
    // No start cell is passed, and the renderer's remembered index is still -1. The walk ends in
    // the open cell and stores its index, 1, on the renderer.
    Interpolate(*probes, Vector3f(1, 1, 1), renderer);
    EXPECT_EQ(renderer->GetLastLightProbeTetIndex(), 1);

    // The next lookup starts from there: with the way back cut, only that start can succeed.
    std::vector<Tetrahedron> cells = probes->GetTetrahedra();
    // Both links between the cells are cut, so a walk can succeed only in the cell it starts from.
    // That makes the start visible in the result.
    cells[0].neighbors[0] = -1;
    cells[1].neighbors[3] = -1;
    probes->SetBakedData(probes->GetPositions(), probes->GetCoefficients(), cells, probes->GetHullRays());
    EXPECT_EQ(Interpolate(*probes, Vector3f(2, 2, 2), renderer).cell, 1);
    EXPECT_EQ(Interpolate(*probes, Vector3f(2, 2, 2), nullptr).cell, -1) << "from cell 0 the walk leaves";

    // A failed walk returns nothing and leaves the renderer's cell alone.
    Lookup failed = Interpolate(*probes, Vector3f(0.1f, 0.1f, 0.1f), renderer);
    EXPECT_EQ(failed.cell, -1);
    EXPECT_EQ(failed.sh[0], 0.0f);
    EXPECT_EQ(renderer->GetLastLightProbeTetIndex(), 1);
}

TEST(LightProbeExtrusion, CubicRootsMatchADoublePrecisionReference)
{
    // a, b and c belong to t^3 + a t^2 + b t + c with a leading 1. For example, (t - 2)(t^2 + 1)
    // expands to -2, 1, -2.
    struct Case
    {
        const char* what;
        double a, b, c;
        double root;
    };
    // (t - 2)(t^2 + 1); (t - 1)(t - 2)(t - 3), largest root; t^3 + 1 (H = 0, I > 0);
    // (t - 1)^2 (t - 2), a double root where rounding meets the trigonometric branch.
    for (const Case& test : {Case{"one real root", -2, 1, -2, 2.0}, Case{"three real roots", -6, 11, -6, 3.0},
                             Case{"H = 0, I > 0", 0, 0, 1, -1.0}, Case{"double root", -4, 5, -2, 2.0}})
    {
        const float t = SolveCubicExtrusion(test.a, test.b, test.c);
        EXPECT_FALSE(std::isnan(t)) << test.what;
        EXPECT_NEAR(t, test.root, 1e-4) << test.what;
    }
    // A family sweeping the double root: never NaN, always a root.
    for (int i = -20; i <= 20; ++i)
    {
        // At t = 1 the polynomial equals e. For e > 0 the double root splits into two real roots,
        // for e < 0 it vanishes, and the root near 2 stays. The sweep thus crosses the border
        // between the one-root and three-root cases.
        const double e = i * 1e-9;
        const double a = -4 + e, b = 5, c = -2;
        const double t = SolveCubicExtrusion(a, b, c);
        ASSERT_FALSE(std::isnan(t)) << i;
        // Checks the residual, not the position of the root, so no reference root is needed for
        // each step.
        EXPECT_NEAR(t * t * t + a * t * t + b * t + c, 0.0, 1e-3) << i;
    }
    // With a = 0 the equation is linear: -3t + 2 = 0 gives 2/3, the same t as the open cell above
    // has at (1, 1, 1).
    EXPECT_FLOAT_EQ(SolveQuadraticExtrusion(0.0f, -3.0f, 2.0f), 2.0f / 3.0f);
    // Dividing by so small a b would throw the face two million units away (-2 / 1e-6), so the
    // solver returns 0 instead.
    EXPECT_EQ(SolveQuadraticExtrusion(0.0f, 1e-6f, 2.0f), 0.0f);
    EXPECT_EQ(SolveQuadraticExtrusion(1.0f, 0.0f, 1.0f), 0.0f) << "no real root";
    // t^2 - 4 has the roots 2 and -2; the larger one is returned.
    EXPECT_FLOAT_EQ(SolveQuadraticExtrusion(1.0f, 0.0f, -4.0f), 2.0f);
}

TEST_F(LightProbesTest, DamagedCellsAreDroppedWithAnError)
{
    // field picks the slot to damage in the given cell: 0 to 3 are indices, 4 to 7 are
    // neighbors[field - 4], and -1 leaves the cells intact. With four probes, index 4 is the first
    // one out of range.
    struct Case
    {
        const char* what;
        int cell, field, value;
        bool dropHullRays;
    };
    for (const Case& test : {Case{"probe index = count", 0, 2, 4, false}, Case{"index 3 = count", 0, 3, 4, false},
                             Case{"neighbour 99", 0, 5, 99, false}, Case{"missing hull rays", 1, -1, 0, true}})
    {
        std::vector<Tetrahedron> cells = LightProbeCells::InnerCells(kUnitTetrahedron, {{0, 1, 2, 3}});
        Tetrahedron outer;
        outer.indices[0] = 1;
        outer.indices[1] = 3;
        outer.indices[2] = 2;
        outer.indices[3] = -1;
        // The open cell is present in every case, because the hull rays are needed for it alone.
        // The last case takes the rays away and changes nothing else.
        cells.push_back(outer);
        if (test.field >= 0)
            (test.field < 4 ? cells[static_cast<size_t>(test.cell)].indices[test.field]
                            : cells[static_cast<size_t>(test.cell)].neighbors[test.field - 4]) = test.value;
        LightProbes* probes = Make<LightProbes>();
        // The name is set before the bake data, because the error has to tell which asset was
        // damaged.
        probes->SetName("Damaged Probes");
        LogCapture log;
        probes->SetBakedData(kUnitTetrahedron, Coefficients(4), cells,
                             test.dropHullRays ? std::vector<Vector3f>() : std::vector<Vector3f>(4, Vector3f(1, 1, 1)));
        // One bad entry discards the whole cell list, not just the cell it sits in. Lookups then
        // behave as for a set baked without cells.
        EXPECT_EQ(probes->GetTetrahedraCount(), 0) << test.what;
        ASSERT_EQ(log.Count(), 1u) << test.what;
        EXPECT_NE(log.Entries()[0].message.find("Damaged Probes"), std::string::npos);
        Lookup lookup = Interpolate(*probes, Vector3f(0.25f, 0.25f, 0.25f), nullptr, 0);
        EXPECT_EQ(lookup.cell, -1) << test.what;
        EXPECT_EQ(lookup.sh[0], 0.0f) << test.what;
    }
    // A coefficient set short of the probes.
    LightProbes* probes = Make<LightProbes>();
    LogCapture log;
    // Three coefficient sets for four positions, with a sound cell, so the count mismatch is the
    // single reason for the rejection.
    probes->SetBakedData(kUnitTetrahedron, Coefficients(3), LightProbeCells::InnerCells(kUnitTetrahedron, {{0, 1, 2, 3}}),
                         {});
    EXPECT_EQ(probes->GetTetrahedraCount(), 0);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(LightProbesTest, NegativeNeighbourEndsTheWalkWithNothing)
{
    LightProbes* probes = Probes(kUnitTetrahedron, LightProbeCells::InnerCells(kUnitTetrahedron, {{0, 1, 2, 3}}));
    // w0 = 1 - 15 = -14 sends the walk through face 0, which has no cell behind it.
    Lookup outside = Interpolate(*probes, Vector3f(5, 5, 5), nullptr, 0);
    EXPECT_EQ(outside.cell, -1);
    for (float value : outside.sh)
        ASSERT_EQ(value, 0.0f);
}

TEST_F(LightProbesTest, SetCoefficientsNeedsOneSetPerProbe)
{
    LightProbes* probes = Probes(kUnitTetrahedron, {});
    {
        // 26 floats do not fill one set of 27, so the division yields 0 sets, the number quoted in
        // the message. The inner block ends this capture before the second one starts.
        std::vector<float> short26(26, 7.0f);
        LogCapture log;
        probes->SetCoefficients(short26.data(), 26);
        EXPECT_EQ(log.Count("Number of coefficient sets (0) has to be equal to current light probe count (4)."), 1u);
        EXPECT_EQ(probes->GetCoefficients()[0].sh[0], 1.0f) << "unchanged";
    }
    std::vector<float> all(4 * 27);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<float>(i);
    LogCapture log;
    probes->SetCoefficients(all.data(), static_cast<int>(all.size()));
    EXPECT_EQ(log.Count(), 0u);
    // The flat array is read probe after probe, 27 floats each, so the last float, 107, lands in
    // sh[26] of probe 3.
    EXPECT_EQ(probes->GetCoefficients()[3].sh[26], 4.0f * 27 - 1);
}

TEST_F(LightProbesTest, SerializedFormAndTypeTree)
{
    std::vector<Vector3f> positions = kUnitTetrahedron;
    std::vector<Tetrahedron> cells = LightProbeCells::InnerCells(positions, {{0, 1, 2, 3}});
    // Twelve different values make the element order visible in both the stream and the round
    // trip.
    for (int i = 0; i < 12; ++i)
        cells[0].matrix.m_Data[i] = static_cast<float>(i);
    LightProbes* probes = Make<LightProbes>();
    probes->SetBakedData(positions, Coefficients(4), cells, std::vector<Vector3f>(4, Vector3f(0, 0, 2)));

    TypeTree tree;
    GenerateTypeTree(*probes, tree);
    const std::vector<std::string> names = {"bakedPositions", "bakedCoefficients", "tetrahedra", "hullRays"};
    for (const std::string& name : names)
    {
        const TypeTree* node = TypeTree::FindChildByPath(tree, name.c_str());
        ASSERT_NE(node, nullptr) << name;
        // Bit 0 of the meta flag is expected on every field in the list except the coefficients.
        EXPECT_EQ(node->m_MetaFlag & 1, name == "bakedCoefficients" ? 0 : 1) << name;
    }
    const TypeTree* coefficient = TypeTree::FindChildByPath(tree, "bakedCoefficients.Array.data");
    ASSERT_NE(coefficient, nullptr);
    // The coefficients name their own type, not the lightmap record's.
    EXPECT_EQ(coefficient->m_Type, "LightProbeCoefficients");
    EXPECT_STREQ(SerializeTraits<LightProbeCoefficients>::GetTypeString(), "LightProbeCoefficients");
    ASSERT_EQ(coefficient->m_Children.size(), 27u);
    EXPECT_EQ(coefficient->m_Children.back().m_Name, "sh[26]");
    const TypeTree* matrix = TypeTree::FindChildByPath(tree, "tetrahedra.Array.data.matrix");
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->m_Type, "Matrix3x4f");
    std::vector<std::string> elements;
    for (const TypeTree& child : matrix->m_Children)
        elements.push_back(child.m_Name);
    // The element names run row by row, although m_Data holds the matrix column by column. Writing
    // and reading must both convert between the two orders.
    EXPECT_EQ(elements, (std::vector<std::string>{"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21",
                                                  "e22", "e23"}));

    std::vector<uint8_t> bytes = WriteObject(*probes);
    // Name (4), positions (4 + 48), coefficients (4 + 432), cell count (4), indices and
    // neighbours (32), then the matrix row by row: e00 = m[0], e01 = m[3], e02 = m[6], e03 = m[9].
    const size_t matrixAt = 4 + 52 + 436 + 4 + 32;
    float rowZero[4];
    std::memcpy(rowZero, bytes.data() + matrixAt, sizeof rowZero);
    EXPECT_EQ(std::vector<float>(rowZero, rowZero + 4), (std::vector<float>{0, 3, 6, 9}));

    LightProbes* read = Make<LightProbes>();
    // The byte count shows that reading consumes exactly what was written. A mismatch would mean
    // that the two directions disagree about some field.
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_EQ(read->GetPositions(), positions);
    EXPECT_EQ(read->GetHullRays()[3], Vector3f(0, 0, 2));
    ASSERT_EQ(read->GetTetrahedraCount(), 1);
    EXPECT_EQ(std::memcmp(read->GetTetrahedra()[0].matrix.m_Data, cells[0].matrix.m_Data, 48), 0);
    EXPECT_EQ(read->GetCoefficients()[2].sh[0], 3.0f);

    // A neighbour the file does not have: the loaded asset has no cells.
    const std::int32_t ninetyNine = 99;
    // The extra 16 bytes skip the four probe indices, so the write at offset 512 replaces
    // neighbors[0]. Loading has to check the cells just as SetBakedData does.
    std::memcpy(bytes.data() + 4 + 52 + 436 + 4 + 16, &ninetyNine, 4);
    LightProbes* damaged = Make<LightProbes>();
    LogCapture log;
    ReadObject(bytes, *damaged);
    EXPECT_EQ(damaged->GetTetrahedraCount(), 0);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(LightProbesTest, CurrentProbesComeFromTheLightmapSettings)
{
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    LightmapSettings* settings = Make<LightmapSettings>();
    SetManagerInContext(kLightmapSettings, settings);
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    LightProbes* probes = Make<LightProbes>();
    settings->SetLightProbes(probes);
    EXPECT_EQ(GetCurrentLightProbes(), probes);
    // Empties the slot, so the context does not keep pointing at this test's settings afterwards.
    SetManagerInContext(kLightmapSettings, nullptr);
}
} // namespace

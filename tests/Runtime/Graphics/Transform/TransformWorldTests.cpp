/*
 * Checks how local position, rotation and scale combine along a parent chain into world values,
 * and how world values are written back as local ones. The tests build short hierarchies with the
 * shared fixture, query the matrix, the transform type or a conversion, and compare with numbers
 * worked out by hand or with a product of local matrices. Several depend on the matrix cache: a
 * query fills it for the transform and its ancestors, and a notified change clears it for the
 * descendants too.
 */
#include "TransformTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
class TransformWorld : public TransformTest
{
};

// Uses the local getters alone, so the product built from it does not depend on the cached world
// matrices under test.
Matrix4x4f LocalMatrixOf(const Transform& t)
{
    Matrix4x4f m;
    m.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    return m;
}
} // namespace

TEST(TransformMath, InvertFloatSafe)
{
    struct Case
    {
        float in;
        float out;
    };
    // A magnitude of 0.00001 still counts as zero and gives 0, while 0.00002 gives its true
    // reciprocal, 50000.
    for (const Case& c : {Case{2.0f, 0.5f}, Case{-4.0f, -0.25f}, Case{0.0f, 0.0f}, Case{0.00001f, 0.0f},
                          Case{-0.00001f, 0.0f}, Case{0.00002f, 1.0f / 0.00002f}})
        EXPECT_EQ(InvertFloatSafe(c.in), c.out) << c.in;
    EXPECT_EQ(InvertVector3Safe({2, 0, -1}), Vector3f(0.5f, 0, -1));
}

TEST_F(TransformWorld, RootIsItsLocalValues)
{
    Transform* t = MakeTransform();
    t->SetLocalTRS({1, 2, 3}, AboutY(25), {1, 2, 3});
    EXPECT_EQ(t->GetPosition(), t->GetLocalPosition());
    EXPECT_EQ(t->GetRotation(), t->GetLocalRotation());
    Matrix4x4f world;
    Matrix4x4f local;
    // One scale of (1, 2, 3) is enough to mark the matrix as non-uniformly scaled.
    EXPECT_EQ(t->CalculateTransformMatrix(world), NonUniformScaleTransform);
    t->GetLocalMatrix(local);
    EXPECT_TRUE(CompareApproximately(world, local, 0.00001f));
}

TEST_F(TransformWorld, ChildPlacementAndConversions)
{
    Transform* parent = MakeTransform("parent");
    parent->SetLocalTRS({10, 0, 0}, AboutY(90), {2, 2, 2});
    Transform* child = MakeTransform("child", parent);
    child->SetLocalPosition({1, 0, 0});
    // Parent scale first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), a quarter
    // turn about y takes it to (0, 0, -2), and adding (10, 0, 0) gives (10, 0, -2).
    EXPECT_TRUE(Near(child->GetPosition(), {10, 0, -2}));
    EXPECT_TRUE(Near(parent->TransformPoint({1, 0, 0}), {10, 0, -2}));
    // Directions are rotated but not scaled or moved, so the length stays 1 in spite of the
    // parent's scale of 2.
    EXPECT_TRUE(Near(parent->TransformDirection({1, 0, 0}), {0, 0, -1}));
    EXPECT_TRUE(Near(parent->InverseTransformDirection({0, 0, -1}), {1, 0, 0}));
    Matrix4x4f world;
    // The child has been given no scale of its own here, so the uniform flag stems from the
    // parent's 2.
    EXPECT_EQ(child->CalculateTransformMatrix(world), NoScaleTransform | UniformScaleTransform);
    EXPECT_TRUE(Near(world.GetPosition(), {10, 0, -2}));

    // Inverse round trip; a zero scale axis comes back as 0.
    child->SetLocalTRS({1, 2, 3}, AboutY(30), {0.5f, 3, 1});
    const Vector3f v(0.3f, -4, 7);
    EXPECT_TRUE(Near(child->InverseTransformPoint(child->TransformPoint(v)), v, 0.001f));
    child->SetLocalScale({1, 0, 1});
    // The y of -4 was multiplied by 0 on the way out and cannot be recovered; x and z still return
    // unchanged.
    EXPECT_TRUE(Near(child->InverseTransformPoint(child->TransformPoint(v)), {0.3f, 0, 7}, 0.001f));

    // The world-to-local matrix agrees with the point conversion.
    Matrix4x4f worldToLocal;
    // The zero axis has to go first, since a flattened point could not return to v through any
    // matrix.
    child->SetLocalScale({0.5f, 3, 1});
    child->GetWorldToLocalMatrix(worldToLocal);
    EXPECT_TRUE(Near(worldToLocal.MultiplyPoint3(child->TransformPoint(v)), v, 0.001f));

    // SetPosition and SetRotation store what the world asks for.
    child->SetPosition({4, 5, 6});
    EXPECT_TRUE(Near(child->GetPosition(), {4, 5, 6}));
    child->SetRotation(AboutY(-45));
    EXPECT_TRUE(NearRotation(child->GetRotation(), AboutY(-45)));
    Vector3f position;
    Quaternionf rotation;
    child->SetPositionAndRotation({-1, 0, 2}, AboutY(15));
    child->GetPositionAndRotation(position, rotation);
    EXPECT_TRUE(Near(position, {-1, 0, 2}));
    EXPECT_TRUE(NearRotation(rotation, AboutY(15)));
    // With a zero local offset the call comes down to placing the transform's origin at the given
    // point.
    child->SetPositionWithLocalOffset({3, 3, 3}, {0, 0, 0});
    EXPECT_TRUE(Near(child->GetPosition(), {3, 3, 3}));
}

TEST_F(TransformWorld, CacheHitsAndAncestorChanges)
{
    Transform* root = MakeTransform("root");
    Transform* middle = MakeTransform("middle", root);
    Transform* leaf = MakeTransform("leaf", middle);
    root->SetLocalPosition({1, 0, 0});
    middle->SetLocalRotation(AboutY(90));
    leaf->SetLocalPosition({0, 0, 1});

    Matrix4x4f first;
    Matrix4x4f second;
    // One query on the leaf walks up through its parents and leaves a cached matrix on each of the
    // three.
    const TransformType type = leaf->CalculateTransformMatrix(first);
    for (Transform* t : {root, middle, leaf})
        EXPECT_TRUE(t->HasCachedTransformMatrix());
    EXPECT_EQ(leaf->CalculateTransformMatrix(second), type);
    // Compared bit by bit, because a cached answer has to be identical and not merely close.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof(first)), 0);

    // A change at the root must reach the whole chain: the world matrices of middle and leaf are
    // built on it.
    root->SetLocalPosition({5, 0, 0});
    for (Transform* t : {root, middle, leaf})
        EXPECT_FALSE(t->HasCachedTransformMatrix());
    leaf->CalculateTransformMatrix(second);
    EXPECT_TRUE(Near(second.GetPosition(), leaf->GetPosition()));
    // The middle's quarter turn about y takes the leaf's (0, 0, 1) to (1, 0, 0), and the root adds
    // 5, which gives 6.
    EXPECT_TRUE(Near(second.GetPosition(), {6, 0, 0}));

    // A cached ancestor is used as it is: a value written without notification does not show.
    root->SetPositionWithoutNotification({100, 0, 0});
    // Clears the leaf alone. The middle keeps a matrix built with the root at 5, so the leaf lands
    // on 6 again instead of 101.
    leaf->InvalidateCachedMatrices();
    leaf->CalculateTransformMatrix(second);
    EXPECT_TRUE(Near(second.GetPosition(), {6, 0, 0}));
}

TEST_F(TransformWorld, DeepHierarchyFillsThirtyOneAndCachesUpward)
{
    // Forty transforms, index 0 being the root, make a chain longer than one pass of the matrix
    // calculation covers.
    std::vector<Transform*> chain{MakeTransform("0")};
    for (int i = 1; i < 40; ++i)
    {
        Transform* t = MakeTransform("n", chain.back());
        t->SetLocalTRS({0.5f, 0.1f * i, 0}, AboutY(7.0f * i), {1, 1, 1});
        chain.push_back(t);
    }
    // The only scale other than 1 sits at the root, so the type flags come out right only if the
    // calculation looks beyond the part of the chain it caches.
    chain[0]->SetLocalScale({1, 2, 1});
    Matrix4x4f product = LocalMatrixOf(*chain[0]);
    for (int i = 1; i < 40; ++i)
        product = product * LocalMatrixOf(*chain[i]);

    Matrix4x4f world;
    const TransformType type = chain.back()->CalculateTransformMatrix(world);
    EXPECT_TRUE(MatricesNear(world, product, 0.001f));
    EXPECT_TRUE(type & NonUniformScaleTransform);
    EXPECT_FALSE(type & UniformScaleTransform);
    // The queried transform and 30 ancestors in the pass, the next one upward; none above.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(chain[i]->HasCachedTransformMatrix(), i >= 8) << i;
    Matrix4x4f again;
    chain.back()->CalculateTransformMatrix(again);
    EXPECT_EQ(std::memcmp(&world, &again, sizeof(world)), 0);
}

TEST_F(TransformWorld, MirroredScaleParity)
{
    Transform* parent = MakeTransform("parent");
    Transform* child = MakeTransform("child", parent);
    child->SetLocalScale({1, -1, 1});
    Matrix4x4f m;
    // One negative axis mirrors the object and makes the determinant negative, which the odd flag
    // reports.
    EXPECT_TRUE(child->CalculateTransformMatrix(m) & OddNegativeScaleTransform);
    parent->SetLocalScale({1, 1, -1});
    const TransformType type = child->CalculateTransformMatrix(m);
    // The parent's mirror cancels the child's, since (-1) * (-1) = 1, yet the combined scale
    // remains non-uniform. The parent queried by itself is still odd.
    EXPECT_FALSE(type & OddNegativeScaleTransform);
    EXPECT_TRUE(type & NonUniformScaleTransform);
    EXPECT_TRUE(parent->CalculateTransformMatrix(m) & OddNegativeScaleTransform);
    Vector3f position;
    Quaternionf rotation;
    EXPECT_FALSE(child->GetPositionAndRotationWithTransformType(position, rotation) & OddNegativeScaleTransform);
}

TEST_F(TransformWorld, ScaleMatricesAndRendererSplit)
{
    Transform* parent = MakeTransform("parent");
    parent->SetLocalTRS({1, 2, 3}, AboutY(30), {1, 1, 1});
    Transform* child = MakeTransform("child", parent);
    child->SetLocalTRS({0, 1, 0}, AboutY(60), {1, 1, 1});
    Matrix4x4f scale;
    // Two rotations without scale leave the world scale matrix at identity, because the rotation
    // is taken out of it.
    EXPECT_EQ(child->GetWorldScaleMatrix(scale), NoScaleTransform);
    EXPECT_TRUE(scale.IsIdentity(0.00001f));

    // Uniform chain: the full matrix and the product of the x scales.
    parent->SetLocalScale({2, 2, 2});
    child->SetLocalScale({3, 3, 3});
    Matrix4x4f world;
    float uniform = 0;
    TransformType type = child->CalculateTransformMatrixAndScale(world, scale, uniform);
    EXPECT_FALSE(type & NonUniformScaleTransform);
    // 2 * 3 = 6. In the uniform case the scale stays inside the world matrix, so the separate
    // scale matrix remains identity.
    EXPECT_EQ(uniform, 6.0f);
    EXPECT_TRUE(scale.IsIdentity(0.00001f));
    Matrix4x4f cached;
    child->CalculateTransformMatrix(cached);
    EXPECT_TRUE(MatricesNear(world, cached));

    // Non-uniform: rotation-translation times scale gives the world matrix back.
    child->SetLocalScale({1, 4, 0.5f});
    // The parent still scales by 2, so the split-off scale is about (2, 8, 1). The world matrix
    // then holds rotation and translation only, and the uniform factor is reported as 1.
    type = child->CalculateTransformMatrixAndScale(world, scale, uniform);
    EXPECT_TRUE(type & NonUniformScaleTransform);
    EXPECT_FALSE(type & UniformScaleTransform);
    EXPECT_EQ(uniform, 1.0f);
    child->CalculateTransformMatrix(cached);
    EXPECT_TRUE(MatricesNear(world * scale, cached, 0.001f));
    Matrix4x4f worldScale;
    child->GetWorldScaleMatrix(worldScale);
    // The separate getters have to agree with the two halves that the combined call returned.
    EXPECT_TRUE(MatricesNear(worldScale, scale, 0.001f));
    Matrix4x4f noScale;
    child->GetLocalToWorldMatrixNoScale(noScale);
    EXPECT_TRUE(MatricesNear(noScale, world));
}

// The unrotated root's shortcut gives, bit for bit, the diagonal of the world scale matrix.
TEST_F(TransformWorld, LossyScaleOfAnUnrotatedRootIsTheScaleMatrixDiagonal)
{
    Transform* t = MakeTransform();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    // Signed zeros, denormals, a value near the float maximum, infinities and NaN are where a
    // shortcut could differ from the full matrix product.
    const std::vector<Vector3f> scales = {{1, 2, 3},       {0, 0, 1},          {-0.0f, 0.0f, -0.0f}, {-2, 0.5f, 1e-30f},
                                          {denormal, -denormal, 3e38f}, {inf, 1, 1}, {1, -inf, 1}, {1, 1, nan}};
    // Identity, identity with negative zeros, and a real rotation, so that both the shortcut and
    // the general path are compared.
    for (const Quaternionf& rotation : {Quaternionf(0, 0, 0, 1), Quaternionf(-0.0f, 0, -0.0f, 1), AboutY(30)})
        for (const Vector3f& scale : scales)
        {
            t->SetLocalRotationRaw(rotation);
            t->GetLocalScaleForWriting() = scale;
            const Matrix3x3f m = t->GetWorldScale3x3();
            const Vector3f lossy = t->GetLossyScale();
            // Elements 0, 4 and 8 are the diagonal of a 3x3 matrix.
            const float expected[3] = {m[0], m[4], m[8]};
            const float got[3] = {lossy.x, lossy.y, lossy.z};
            // A comparison with == would call -0 and 0 equal and reject two equal NaNs, so the
            // bytes are compared.
            EXPECT_EQ(std::memcmp(expected, got, sizeof(got)), 0)
                << scale.x << " " << scale.y << " " << scale.z << " rotation w " << rotation.w;
        }
}

TEST_F(TransformWorld, WorldRotationAndScaleAndLossyScale)
{
    Transform* parent = MakeTransform("parent");
    parent->SetLocalTRS({0, 0, 0}, AboutY(90), {2, 1, 1});
    Transform* child = MakeTransform("child", parent);
    child->SetLocalScale({1, 3, 1});
    // The child has no rotation relative to its parent, so the scales multiply axis by axis: (2 *
    // 1, 1 * 3, 1 * 1).
    EXPECT_TRUE(Near(child->GetLossyScale(), {2, 3, 1}));

    // A shear the own axes cannot express is dropped; a singular matrix gives zero scale.
    Matrix3x3f wanted;
    wanted.SetScale({2.5f, 5, 5});
    // Composed in the parent's space, so removing the parent again leaves exactly the wanted scale
    // for the child's local scale.
    const Matrix3x3f target = parent->GetWorldRotationAndScale() * wanted;
    child->SetWorldRotationAndScale(target);
    EXPECT_TRUE(Near(child->GetLocalScale(), {2.5f, 5, 5}));
    Matrix3x3f singular;
    singular.SetZero();
    child->SetWorldRotationAndScale(singular);
    EXPECT_EQ(child->GetLocalScale(), Vector3f(0, 0, 0));
    // Here the target is still regular, but a parent flattened along x cannot be inverted, and the
    // result is zero scale as well.
    parent->SetLocalScale({0, 1, 1});
    child->SetWorldRotationAndScale(target);
    EXPECT_EQ(child->GetLocalScale(), Vector3f(0, 0, 0));
}

TEST_F(TransformWorld, RotateAroundAxes)
{
    Transform* parent = MakeTransform("parent");
    parent->SetLocalRotation(AboutY(90));
    Transform* t = MakeListened("t", parent);
    const Quaternionf before = t->GetLocalRotation();
    // Axes this short are ignored altogether: the rotation keeps its exact value and no change
    // message goes out.
    t->RotateAround({0, 0, 0}, 1.0f);
    t->RotateAround({0.001f, 0, 0.001f}, 1.0f);
    t->RotateAroundLocal({0, 0.003f, 0}, 1.0f);
    EXPECT_TRUE(m_Received.empty());
    EXPECT_EQ(t->GetLocalRotation(), before);

    // A world axis turns the object about itself in world space.
    t->RotateAround({0, 0, 10}, kPI / 2);
    // The axis need not have unit length. The world turn is multiplied on the left of the old
    // world rotation, which equalled the parent's.
    EXPECT_TRUE(NearRotation(t->GetRotation(),
                             AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2) * parent->GetRotation()));
    // A local axis is expressed in the parent's axes.
    t->SetLocalRotation({0, 0, 0, 1});
    // Neither the parent's quarter turn nor the axis length of 10 enters the local result.
    t->RotateAroundLocal({0, 0, 10}, kPI / 2);
    EXPECT_TRUE(NearRotation(t->GetLocalRotation(), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2)));
}

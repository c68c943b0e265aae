/*
 * Builds small transform hierarchies for tests and compares vectors, rotations and matrices within
 * a tolerance. The fixture attaches a Transform to a new game object, resets it and then parents
 * it with its local values kept. A listener on that object appends to m_Received, which the tests
 * read after changing a transform.
 */
#pragma once

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Game objects with a Transform each; listeners are TestOtherComponents, which take
// OnTransformChanged with any data, and write (name, flags) into one shared log.
class TransformTest : public GameObjectTest
{
protected:
    struct Received
    {
        std::string name;
        int flags;
        bool operator==(const Received&) const = default;
    };

    void SetUp() override
    {
        GameObjectTest::SetUp();
        Transform::InitializeClass();
    }

    Transform* MakeTransform(const char* name = "", Transform* parent = nullptr)
    {
        GameObject* gameObject = MakeGameObject(name);
        Transform* transform = Attach<Transform>(*gameObject);
        transform->ResetDefaults();
        if (parent != nullptr)
            transform->SetParent(parent, kKeepLocalValues);
        return transform;
    }
    // A transform whose game object handles OnTransformChanged.
    Transform* MakeListened(const char* name, Transform* parent = nullptr)
    {
        Transform* transform = MakeTransform(name, parent);
        TestOtherComponent* listener = Attach<TestOtherComponent>(*transform->GetGameObject());
        // The lambda keeps the name pointer, not a copy of the text, so the name must outlive the
        // listener; string literals do.
        listener->onMessage = [this, name](RecordingComponent& self, int) {
            m_Received.push_back({name, self.receivedData.back().GetInt()});
        };
        transform->GetGameObject()->RecomputeSupportedMessages();
        // Drops whatever building the hierarchy sent, and with it the records of listeners made
        // earlier.
        m_Received.clear();
        return transform;
    }

    std::vector<Received> m_Received;
};

inline bool Near(const Vector3f& a, const Vector3f& b, float epsilon = 0.0001f)
{
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon && std::fabs(a.z - b.z) < epsilon;
}

// Same rotation (q and -q alike).
inline bool NearRotation(const Quaternionf& a, const Quaternionf& b, float epsilon = 0.0001f)
{
    // Expects unit quaternions. A tolerance of 0.0001 on the dot product admits about 1.6 degrees
    // of difference.
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) < epsilon;
}

inline Quaternionf AboutY(float degrees)
{
    return AxisAngleToQuaternion(Vector3f::yAxis, degrees * kPI / 180.0f);
}

inline ::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 0.0001f)
{
    // The negated comparison makes a NaN element fail, since NaN is not below epsilon.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) < epsilon))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

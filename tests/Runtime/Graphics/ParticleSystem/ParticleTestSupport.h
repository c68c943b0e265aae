/*
 * Gives particle tests a registered time manager and cleans up the objects whose instance IDs they
 * list in m_Objects.
 */
#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <vector>

// Particle tests with a time manager; the objects they list are destroyed after each test.
class ParticleObjectsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }
    void SetUp() override
    {
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        DestroyAll();
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }
    void DestroyAll()
    {
        // An ID whose object is already gone, whether through the test or along with an earlier
        // entry, resolves to null and is skipped.
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        m_Objects.clear();
    }

    TimeManager* m_Time = nullptr;
    std::vector<int> m_Objects;
};

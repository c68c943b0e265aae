#pragma once

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/SceneTestSupport.h"

#include <vector>

// Engine classes registered once; every object a case makes through Make goes at its end.
class LightingAssetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
    }
    template <class T>
    T* Make()
    {
        T* object = NewTestObject<T>();
        m_Made.push_back(object);
        return object;
    }

    std::vector<Object*> m_Made;
};

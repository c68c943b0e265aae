#pragma once

#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/KitTestSupport.h"

#include <gtest/gtest.h>

// A Bullet kit with cooking, its SDK and one scene under earth gravity, for each test.
class BulletSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Kit.InitCooking(nullptr, &m_Stream);
        m_SDK = m_Kit.CreatePhysicsSDK(kPhysicsKitVersion, nullptr, &m_Stream, NxPhysicsSDKDesc());
        ASSERT_NE(m_SDK, nullptr);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, -9.81f, 0);
        m_Scene = m_SDK->createScene(desc);
        ASSERT_NE(m_Scene, nullptr);
    }
    void TearDown() override
    {
        m_SDK->release();
        m_Kit.CloseCooking();
    }

    BulletPhysicsKit m_Kit;
    ReportCodeStream m_Stream;
    NxPhysicsSDK* m_SDK = nullptr;
    NxScene* m_Scene = nullptr;
};

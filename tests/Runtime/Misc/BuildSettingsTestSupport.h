#pragma once

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Build settings read from bytes that list the scenes (level 0 is read from the main data file).
inline BuildSettings* MakeBuildSettings(const std::vector<std::string>& scenes)
{
    ByteBuilder bytes;
    bytes.Int(static_cast<int>(scenes.size()));
    for (const std::string& scene : scenes)
        bytes.String(scene);
    for (int i = 0; i < 8; ++i)
        bytes.Byte(0);
    bytes.Bool(true).Bool(false).Align();
    bytes.String("3.5.6f4").String("");
    bytes.Int(0);
    BuildSettings* settings = NewTestObject<BuildSettings>();
    const ByteVector data = bytes.Bytes();
    EXPECT_EQ(ReadObject(*settings, data), data.size());
    settings->AfterLoad(0);
    return settings;
}

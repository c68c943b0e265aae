/*
 * Covers the simulated device record: parsing its settings text, loading it from a file or through
 * the environment, and the hardware and network queries that answer from it. Tests fill in a
 * record and pass it to SetSimulatedDevice, again after each change, before they query. That
 * device is shared by the process, so the tests that set it finish by putting a default record
 * back. Queries that fill a buffer are first called with a null buffer to learn the size.
 */
#include "Platform/UIKit/SimulatedDevice.h"

#include "Platform/UIKit/SimulatedNetwork.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

TEST(SimulatedDevice, SettingsOverTheDefaults)
{
    SimulatedDeviceRecord record;
    EXPECT_FALSE(record.hardwareModel.empty());
    EXPECT_EQ(record.systemVersion, "6.0");
    EXPECT_TRUE(record.hasEn0);

    std::string error;
    // The text mixes forms the parser must accept: a comment line, an empty line, equals signs
    // with and without spaces, hexadecimal flags, and a last line without a newline.
    ASSERT_TRUE(ParseSimulatedDeviceSettings("# a tablet\n"
                                             "machine = iPad2,5\n"
                                             "systemName=iPhone OS\n"
                                             "systemVersion = 5.1.1\n"
                                             "name = Test Pad\n"
                                             "model = iPad\n"
                                             "languages = pt-BR, en , \n"
                                             "idiom = pad\n"
                                             "screenScale = 2\n"
                                             "\n"
                                             "en0 = A0:b1:C2:d3:E4:f5\n"
                                             "reachability = 0x40002\n"
                                             "idleTimerDisabled = true\n"
                                             "processors = 1",
                                             record, error))
        << error;
    EXPECT_EQ(record.hardwareModel, "iPad2,5");
    EXPECT_EQ(record.systemName, "iPhone OS");
    EXPECT_EQ(record.systemVersion, "5.1.1");
    EXPECT_EQ(record.deviceName, "Test Pad");
    EXPECT_EQ(record.model, "iPad");
    // The value is split at commas and each piece trimmed; the blank piece after the last comma is
    // dropped, which leaves two entries.
    EXPECT_EQ(record.preferredLanguages, (std::vector<std::string>{"pt-BR", "en"}));
    EXPECT_EQ(record.idiom, kSimulatedIdiomPad);
    EXPECT_EQ(record.screenScale, 2.0f);
    // Letter case in the address does not matter: b1 is read as 0xB1 just as A0 is read as 0xA0.
    const uint8_t address[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
    EXPECT_EQ(std::memcmp(record.en0Address, address, 6), 0);
    EXPECT_EQ(record.reachabilityFlags, 0x40002u);
    EXPECT_TRUE(record.idleTimerDisabled);
    EXPECT_EQ(record.processorCount, 1);

    // Parsing into the same record overrides what was set above. The words none and unavailable
    // switch a feature off, and an empty language value clears the two earlier entries instead of
    // keeping them.
    ASSERT_TRUE(ParseSimulatedDeviceSettings("en0 = none\nreachability = unavailable\nlanguages =", record, error));
    EXPECT_FALSE(record.hasEn0);
    EXPECT_FALSE(record.reachabilityReadable);
    EXPECT_TRUE(record.preferredLanguages.empty());
}

TEST(SimulatedDevice, BadSettingsChangeNothing)
{
    // Each text breaks one rule, such as an unknown key, a missing equals sign, a zero where a
    // positive number is needed, an address of five bytes or with dashes, or extra text after a
    // number.
    const char* bad[] = {"colour = red",        "machine iPhone4,1",       "idiom = watch",
                         "screenScale = 0",     "screenScale = two",       "en0 = 00:11:22:33:44",
                         "en0 = 00-11-22-33-44-55", "reachability = 2x",   "idleTimerDisabled = maybe",
                         "processors = 0",      "processors = 2 cores"};
    for (const char* text : bad)
    {
        SimulatedDeviceRecord record;
        const SimulatedDeviceRecord before = record;
        std::string error;
        EXPECT_FALSE(ParseSimulatedDeviceSettings(std::string("model = Changed\n") + text, record, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_EQ(record.model, before.model) << text;
    }

    TestTempFolder folder;
    SimulatedDeviceRecord record;
    std::string error;
    // An unreadable file fails too, with its name in the error.
    EXPECT_FALSE(LoadSimulatedDeviceSettings(folder.Join("missing.txt"), record, error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos);
    ASSERT_TRUE(LoadSimulatedDeviceSettings(folder.WriteFile("device.txt", "machine = iPod5,1\n"), record, error));
    EXPECT_EQ(record.hardwareModel, "iPod5,1");
}

TEST(SimulatedDevice, HardwareMachineQuery)
{
    SimulatedDeviceRecord record;
    record.hardwareModel = "iPhone4,1";
    SetSimulatedDevice(record);

    size_t size = 0;
    // With no buffer the call reports the size needed: nine characters of iPhone4,1 and the
    // terminating zero make 10.
    EXPECT_EQ(QueryHardwareMachine(nullptr, &size), 0);
    EXPECT_EQ(size, 10u);
    char full[16];
    size = sizeof(full);
    EXPECT_EQ(QueryHardwareMachine(full, &size), 0);
    EXPECT_STREQ(full, "iPhone4,1");
    // A short buffer gets what fits and the call reports the cut.
    char shortBuffer[4] = {};
    size = sizeof(shortBuffer);
    // The cut text fills all four bytes and leaves no room for a terminating zero, so the check
    // below builds its string with an explicit length.
    EXPECT_EQ(QueryHardwareMachine(shortBuffer, &size), -1);
    EXPECT_EQ(std::string(shortBuffer, 4), "iPho");
    EXPECT_EQ(QueryHardwareMachine(full, nullptr), -1);

    SetIdleTimerDisabled(true);
    EXPECT_TRUE(IsIdleTimerDisabled());
    SetIdleTimerDisabled(false);
    EXPECT_FALSE(IsIdleTimerDisabled());
    SetSimulatedDevice(SimulatedDeviceRecord());
}

TEST(SimulatedNetwork, InterfaceListAndReachability)
{
    SimulatedDeviceRecord record;
    SetSimulatedDevice(record);
    // Index 0 means that no such interface exists, which is the answer for lo0 even on the default
    // device.
    EXPECT_EQ(SimulatedInterfaceNameToIndex("lo0"), 0u);
    const unsigned index = SimulatedInterfaceNameToIndex("en0");
    ASSERT_NE(index, 0u);

    size_t size = 0;
    ASSERT_EQ(SimulatedInterfaceListQuery(index, nullptr, &size), 0);
    std::vector<unsigned char> reply(size);
    // One byte too few is refused. The separate variable keeps size at the full length for the
    // call that follows.
    size_t small = size - 1;
    EXPECT_EQ(SimulatedInterfaceListQuery(index, reply.data(), &small), -1);
    ASSERT_EQ(SimulatedInterfaceListQuery(index, reply.data(), &size), 0);
    SimulatedLinkAddress link;
    // The reply starts with a message header, and the link address follows directly after it.
    // Copying it out avoids reading the struct through a byte pointer that may not be aligned for
    // it.
    std::memcpy(&link, reply.data() + sizeof(SimulatedInterfaceMessage), sizeof(link));
    EXPECT_EQ(link.family, kSimulatedLinkFamily);
    // The name and the hardware address share data with no zero between them: en0 takes bytes 0 to
    // 2, and the six address bytes start at nameLength, which is 3.
    EXPECT_EQ(std::string(link.data, link.nameLength), "en0");
    EXPECT_EQ(link.addressLength, 6);
    EXPECT_EQ(std::memcmp(link.data + link.nameLength, record.en0Address, 6), 0);
    EXPECT_EQ(SimulatedInterfaceListQuery(index + 1, nullptr, &size), -1);

    // This setting fails the size query itself. The next one lets the size query succeed and fails
    // the call that fetches the data, so both steps of the query can be made to fail separately.
    record.routeQueryFailure = kRouteQuerySizeFails;
    SetSimulatedDevice(record);
    EXPECT_EQ(SimulatedInterfaceListQuery(index, nullptr, &size), -1);
    record.routeQueryFailure = kRouteQueryDataFails;
    SetSimulatedDevice(record);
    ASSERT_EQ(SimulatedInterfaceListQuery(index, nullptr, &size), 0);
    EXPECT_EQ(SimulatedInterfaceListQuery(index, reply.data(), &size), -1);

    // Starting again from the defaults also clears the query failure set above, so the missing en0
    // is the one change under test.
    record = SimulatedDeviceRecord();
    record.hasEn0 = false;
    SetSimulatedDevice(record);
    EXPECT_EQ(SimulatedInterfaceNameToIndex("en0"), 0u);

    uint32_t flags = 0;
    // The record still has no en0 here, so the flags are answered independently of the interface.
    record.reachabilityFlags = 0x40006;
    SetSimulatedDevice(record);
    ASSERT_TRUE(SimulatedReachabilityFlags(flags));
    EXPECT_EQ(flags, 0x40006u);
    record.reachabilityReadable = false;
    SetSimulatedDevice(record);
    EXPECT_FALSE(SimulatedReachabilityFlags(flags));
    SetSimulatedDevice(SimulatedDeviceRecord());
}

TEST(SimulatedDeviceFresh, SettingsFileFromTheEnvironment)
{
    TestTempFolder folder;
    const std::string good = folder.WriteFile("device.txt", "machine = iPhone5,2\nsystemVersion = 6.1\n");
    const std::string bad = folder.WriteFile("bad.txt", "machine = iPhone5,2\nspeed = fast\n");
    // In a fresh process the variable is set before the first GetSimulatedDevice call, so a device
    // set by another test cannot answer in its place.
    EXPECT_IN_FRESH_PROCESS({
        setenv("TOVAK_DEVICE_SETTINGS", good.c_str(), 1);
        const SimulatedDeviceRecord record = GetSimulatedDevice();
        EXPECT_EQ(record.hardwareModel, "iPhone5,2");
        EXPECT_EQ(record.systemVersion, "6.1");
    });
    // Unusable settings are reported and the defaults stay.
    EXPECT_IN_FRESH_PROCESS({
        setenv("TOVAK_DEVICE_SETTINGS", bad.c_str(), 1);
        LogCapture log;
        const SimulatedDeviceRecord record = GetSimulatedDevice();
        EXPECT_EQ(record.hardwareModel, SimulatedDeviceRecord().hardwareModel);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("line 2"), std::string::npos);
    });
}

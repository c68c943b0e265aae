/*
 * Checks the device queries against a simulated device: a test fills a SimulatedDeviceRecord,
 * installs it with SetSimulatedDevice and compares what the queries then return. The installed
 * record is shared by the whole process, and several queries keep their first good answer for the
 * rest of the run. Tests of such kept answers therefore run their bodies in a fresh process, where
 * nothing has been asked before. Tests in the common process use queries that follow the current
 * record, pure conversions from a code, model or flag word, or settings they write themselves. The
 * last tests work on real temporary folders and files instead of the record.
 */
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

TEST(DeviceInformation, LanguageCodes)
{
    // The 43 codes in the order they are tested, with their languages.
    const char* codes[] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "hr", "cs", "da", "nl", "en", "et", "fo", "fi",
                           "fr", "de", "el", "he", "iw", "hu", "is", "id", "in", "it", "ja", "ko", "lv", "lt", "no",
                           "pl", "pt", "ro", "ru", "sr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi"};
    // Matched to codes by index. Three pairs share a number: "hr" and "sr" give 31, "he" and "iw"
    // give 17, "id" and "in" give 20. The 43 codes therefore cover the 40 values 0 to 39.
    const int languages[] = {0,  1,  2,  3,  4,  5,  6,  31, 7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 17, 18, 19,
                             20, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    // The loop indexes both arrays up to 43, so a code added without its number stops the build
    // instead of shifting the pairs or reading past an end.
    static_assert(sizeof(codes) / sizeof(codes[0]) == 43 && sizeof(languages) / sizeof(languages[0]) == 43);
    for (size_t i = 0; i < 43; ++i)
        EXPECT_EQ(SystemLanguageFromPreferredLanguage(codes[i]), languages[i]) << codes[i];

    struct Case
    {
        const char* entry;
        int language;
    };
    // Letter case and whatever follows the two-letter code make no difference, so "En-GB" is
    // English and "zh-Hant" is Chinese. An unlisted code, a single letter, an empty entry and null
    // all give the unknown language.
    const Case cases[] = {{"pt-BR", kSystemLanguagePortuguese}, {"ZH", kSystemLanguageChinese},
                          {"zh-Hant", kSystemLanguageChinese},  {"En-GB", kSystemLanguageEnglish},
                          {"xx", kSystemLanguageUnknown},       {"e", kSystemLanguageUnknown},
                          {"", kSystemLanguageUnknown},         {nullptr, kSystemLanguageUnknown}};
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageFromPreferredLanguage(c.entry), c.language) << (c.entry ? c.entry : "null");
}

TEST(DeviceInformation, GenerationTable)
{
    struct Case
    {
        const char* model;
        int generation;
    };
    // A generation needs the whole model text to match: "iPhone1,1" is 1, but "iPhone1,1x" falls
    // back to its family's number. The fallbacks are 10001 for iPhone, 10002 for iPad and 10003
    // for iPod. Text that starts with no family name gives 0, and the comparison is
    // case-sensitive, so "iphone4,1" gives 0 as well.
    const Case cases[] = {
        {"iPhone1,1", 1},     {"iPhone1,2", 2},     {"iPhone2,1", 3},     {"iPhone3,1", 8},      {"iPhone3,3", 8},
        {"iPhone4,1", 11},    {"iPhone5,2", 13},    {"iPod1,1", 4},       {"iPod2,1", 5},        {"iPod3,1", 6},
        {"iPod4,1", 9},       {"iPod5,1", 14},      {"iPad1,1", 7},       {"iPad2,5", 10},       {"iPad3,4", 12},
        {"iPhone1,5", 10001}, {"iPhone1,1x", 10001}, {"iPhone6,1", 10001}, {"iPhone", 10001},    {"iPad1,2", 10002},
        {"iPad4,1", 10002},   {"iPod4,2", 10003},   {"iPod7,1", 10003},   {"x86_64", 0},         {"i386", 0},
        {"", 0},              {"iphone4,1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation) << c.model;
}

TEST(DeviceInformation, ReachabilityFlags)
{
    struct Case
    {
        uint32_t flags;
        int reachability;
    };
    // Bit 0x2 is needed for any answer but 0, so 0x40000 or 0x4 alone give 0. With 0x2 set, bit
    // 0x40000 gives 1 even when 0x4 is also there (0x40006). Without 0x40000, bit 0x4 cancels 0x2,
    // so 0x6 gives 0. Bit 0x10000 changes nothing.
    const Case cases[] = {{0x0, 0},     {0x2, 2},       {0x40002, 1}, {0x6, 0},
                          {0x40006, 1}, {0x40000, 0},   {0x4, 0},     {0x10002, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ReachabilityFromFlags(c.flags), c.reachability) << std::hex << c.flags;

    // Reachability is read anew on each call, so three records in one process give three answers.
    SimulatedDeviceRecord device;
    device.reachabilityFlags = 0x40002;
    SetSimulatedDevice(device);
    EXPECT_EQ(GetInternetReachability(), kReachableViaCarrierDataNetwork);
    device.reachabilityFlags = 0x2;
    SetSimulatedDevice(device);
    EXPECT_EQ(GetInternetReachability(), kReachableViaLocalAreaNetwork);
    // The flags still hold 0x2 from the step before, so this shows that a failed read outweighs
    // them.
    device.reachabilityReadable = false;
    SetSimulatedDevice(device);
    EXPECT_EQ(GetInternetReachability(), kNotReachable);
    // Puts the default record back, because later tests in this process share it.
    SetSimulatedDevice(SimulatedDeviceRecord());
}

TEST(DeviceInformation, IdentifierOfAHardwareAddress)
{
    // MD5 of the upper-case text "02:00:00:00:00:01" and "A0:B1:C2:D3:E4:F5".
    const uint8_t first[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    // This address has the letters A to F, so it fails if the hashed text is written in lower
    // case; the first address, with its small bytes, fails if a byte loses its leading zero.
    const uint8_t second[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
    // The 16 digest bytes are written as 32 lower-case hex digits. The same text is the identifier
    // expected below from a default record, so changing that record's en0 address means changing
    // both places.
    EXPECT_EQ(DeviceIdentifierFromHardwareAddress(first), "664af1a949e673a78e2e548696f69cd8");
    EXPECT_EQ(DeviceIdentifierFromHardwareAddress(second), "e3dd5039964963b21e5b44bf0a48ec96");
}

// An empty identifier is not kept, so each failing call is followed by a real new attempt; only a
// successful result is stored.
TEST(DeviceInformationFresh, UniqueIdentifierFailuresAreRetried)
{
    // The failures come in the order of the lookup: the interface index, the size query, then the
    // data query. The successful call has to come after them, since it fixes the answer for the
    // process. Changing the last address byte to 0x99 afterwards must not change the identifier.
    // The console text is compared exactly, including whether a message ends in a newline.
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        SimulatedDeviceRecord device;
        device.hasEn0 = false;
        SetSimulatedDevice(device);
        EXPECT_EQ(GetDeviceUniqueIdentifier(), "");
        EXPECT_EQ(log.Console(), "Error: if_nametoindex error\n");

        device.hasEn0 = true;
        device.routeQueryFailure = kRouteQuerySizeFails;
        SetSimulatedDevice(device);
        log.Clear();
        EXPECT_EQ(GetDeviceUniqueIdentifier(), "");
        EXPECT_EQ(log.Console(), "Error: sysctl, take 1\n");

        device.routeQueryFailure = kRouteQueryDataFails;
        SetSimulatedDevice(device);
        log.Clear();
        EXPECT_EQ(GetDeviceUniqueIdentifier(), "");
        EXPECT_EQ(log.Console(), "Error: sysctl, take 2");

        // The normal path, then the same text for the rest of the run.
        device.routeQueryFailure = kRouteQueryAnswers;
        SetSimulatedDevice(device);
        log.Clear();
        const std::string identifier = GetDeviceUniqueIdentifier();
        EXPECT_EQ(identifier, "664af1a949e673a78e2e548696f69cd8");
        EXPECT_EQ(log.Console(), "");
        device.en0Address[5] = 0x99;
        SetSimulatedDevice(device);
        EXPECT_EQ(GetDeviceUniqueIdentifier(), identifier);
    });
}

// Each kept answer must be asked for once before the second record is installed, or the second
// record would supply it.
TEST(DeviceInformationFresh, CachedDeviceAnswers)
{
    // The first preferred language decides, so "DE-at" gives German although "en" follows. A
    // version range includes its lower end and excludes its upper: 4.3.2 lies in 4.3 to 5.0, but
    // is already past the end of 3.0 to 4.3.
    EXPECT_IN_FRESH_PROCESS({
        SimulatedDeviceRecord device;
        device.hardwareModel = "iPad3,1";
        device.systemName = "iPhone OS";
        device.systemVersion = "4.3.2";
        device.deviceName = "Workbench";
        device.model = "iPad";
        device.preferredLanguages = {"DE-at", "en"};
        SetSimulatedDevice(device);

        EXPECT_EQ(GetSystemLanguage(), kSystemLanguageGerman);
        EXPECT_EQ(GetDeviceGeneration(), kDeviceGenerationIPad3);
        EXPECT_EQ(GetOperatingSystemString(), "iPhone OS 4.3.2");
        EXPECT_EQ(GetDeviceName(), "Workbench");
        EXPECT_EQ(GetDeviceModel(), "iPad");
        EXPECT_TRUE(IsSystemVersionInRange("4.3", "5.0"));
        EXPECT_FALSE(IsSystemVersionInRange("3.0", "4.3"));
        EXPECT_FALSE(IsSystemVersionInRange("5.0", "6.0"));

        // Kept for the run, whatever the device answers later.
        SimulatedDeviceRecord other;
        other.hardwareModel = "iPhone4,1";
        other.systemVersion = "5.0";
        other.deviceName = "Other";
        other.preferredLanguages = {"fr"};
        SetSimulatedDevice(other);
        EXPECT_EQ(GetSystemLanguage(), kSystemLanguageGerman);
        EXPECT_EQ(GetDeviceGeneration(), kDeviceGenerationIPad3);
        EXPECT_EQ(GetSystemVersion(), "4.3.2");
        EXPECT_EQ(GetDeviceName(), "Workbench");
    });
    // The first process has fixed its answers, so another record needs another process. Version
    // 5.0 sits exactly on a bound here: outside 4.3 to 5.0, inside 5.0 to 5.1.
    EXPECT_IN_FRESH_PROCESS({
        SimulatedDeviceRecord device;
        device.preferredLanguages.clear();
        device.systemVersion = "5.0";
        SetSimulatedDevice(device);
        EXPECT_EQ(GetSystemLanguage(), kSystemLanguageUnknown);
        // A simulator's model belongs to no device family.
        EXPECT_EQ(GetDeviceGeneration(), kDeviceGenerationUnknown);
        EXPECT_FALSE(IsSystemVersionInRange("4.3", "5.0"));
        EXPECT_TRUE(IsSystemVersionInRange("5.0", "5.1"));
    });
}

// The player's --device: every answer that reads the model follows it, the model text and the
// idiom as well as the density and the generation.
TEST(DeviceInformationFresh, TheHardwareModelDecidesEveryAnswer)
{
    struct Case
    {
        const char* machine;
        float scale;
        const char* model;
        float dpi;
        int generation;
        int idiom;
    };
    // The density is a base times the screen scale: 130 for an iPad and 160 otherwise, so iPad3,1
    // at scale 2 gives 260 and iPhone4,1 gives 320.
    const Case cases[] = {
        {"iPad2,1", 1.0f, "iPad", 130.0f, kDeviceGenerationIPad2, kSimulatedIdiomPad},
        {"iPad3,1", 2.0f, "iPad", 260.0f, kDeviceGenerationIPad3, kSimulatedIdiomPad},
        {"iPhone4,1", 2.0f, "iPhone", 320.0f, kDeviceGenerationIPhone4, kSimulatedIdiomPhone},
        {"iPod5,1", 2.0f, "iPod touch", 320.0f, kDeviceGenerationIPod5, kSimulatedIdiomPhone},
        // A simulator's name keeps the record's model and idiom.
        {"x86_64", 1.0f, "iPhone", 160.0f, kDeviceGenerationUnknown, kSimulatedIdiomPhone},
    };
    for (const Case& c : cases)
    {
        // One process per case, because the generation keeps its first answer.
        // SetSimulatedHardware changes only the local record, so it has to run before
        // SetSimulatedDevice installs it.
        EXPECT_IN_FRESH_PROCESS({
            SimulatedDeviceRecord device;
            device.screenScale = c.scale;
            SetSimulatedHardware(device, c.machine);
            SetSimulatedDevice(device);
            EXPECT_EQ(GetDeviceModel(), c.model) << c.machine;
            EXPECT_EQ(GetScreenDPI(), c.dpi) << c.machine;
            EXPECT_EQ(GetDeviceGeneration(), c.generation) << c.machine;
            EXPECT_EQ(GetSimulatedDevice().idiom, c.idiom) << c.machine;
        });
    }
}

TEST(DeviceInformationFresh, MonotonicClockStartsAtZero)
{
    // The first call sets the clock's zero, so the exact 0.0 holds only if nothing in the process
    // has read the clock before.
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(GetMonotonicTimeSeconds(), 0.0);
        double last = 0.0;
        for (int i = 0; i < 1000; ++i)
        {
            const double now = GetMonotonicTimeSeconds();
            // Equal readings are allowed, since two calls can fall within one tick of the clock.
            EXPECT_GE(now, last);
            last = now;
        }
    });
}

TEST(DeviceInformation, ScreenAndSmallAnswers)
{
    struct Case
    {
        const char* model;
        float scale;
        float dpi;
    };
    // iPod5,1 at scale 1 gives 160 where the same model at scale 2 gives 320, so the density
    // follows the scale and not the model alone.
    const Case cases[] = {{"iPad2,1", 1.0f, 130.0f}, {"iPad3,1", 2.0f, 260.0f}, {"iPhone4,1", 2.0f, 320.0f},
                          {"iPod5,1", 1.0f, 160.0f}, {"x86_64", 1.0f, 160.0f}};
    SimulatedDeviceRecord device;
    for (const Case& c : cases)
    {
        device.hardwareModel = c.model;
        device.screenScale = c.scale;
        // The density is not kept between calls, which lets all the cases share one process.
        SetSimulatedDevice(device);
        EXPECT_EQ(GetScreenDPI(), c.dpi) << c.model;
    }
    SetSimulatedDevice(SimulatedDeviceRecord());

    // The idle timer is the opposite of the setting: a screen that may not darken has its timer
    // disabled.
    SetScreenCanDarken(false);
    EXPECT_FALSE(GetScreenCanDarken());
    EXPECT_TRUE(IsIdleTimerDisabled());
    SetScreenCanDarken(true);
    EXPECT_TRUE(GetScreenCanDarken());

    SetSystemCopyBuffer("copied");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied");
    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");

    EXPECT_EQ(GetProcessorTypeString(), "ARMv7");
    EXPECT_EQ(GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    SetDeviceQueryStandIn(nullptr);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // The factors are widened before multiplying, so the product does not overflow where long has
    // 32 bits. The shift rounds down to whole megabytes: 2097152 pages of 4096 bytes give 8192.
    EXPECT_EQ(GetSystemMemorySizeMB(),
              static_cast<int>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20));
}

TEST(DeviceInformation, StandardFolders)
{
    TestTempFolder folder;
    SetSandboxRootFolder(folder.Path());
    EXPECT_EQ(GetDocumentsDirectory(), folder.Path() + "/Documents");
    EXPECT_EQ(GetLibraryDirectory(), folder.Path() + "/Library");
    EXPECT_EQ(GetCachesDirectory(), folder.Path() + "/Library/Caches");
    // Without a root the answer is empty, not a bare "/Documents" at the top of the file system.
    // It also stops later tests from using the temporary folder.
    SetSandboxRootFolder("");
    EXPECT_EQ(GetDocumentsDirectory(), "");
}

TEST(DeviceInformation, NoBackupAttribute)
{
    TestTempFolder folder;
    const std::string path = folder.WriteFile("cached.bin", "data");
    const int set = SetNoBackupAttribute(path);
    // errno is read straight after the call, before anything else can overwrite it. Only a file
    // system without user attributes skips the test; any other failure stops at the assertion
    // below.
    if (set != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    ASSERT_EQ(set, 0);
    unsigned char value[4] = {};
    // The buffer has room for four bytes, so a result of 1 shows that the attribute is exactly one
    // byte long.
    EXPECT_EQ(getxattr(path.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)), 1);
    EXPECT_EQ(value[0], 1);
    EXPECT_EQ(RemoveNoBackupAttribute(path), 0);
    // Asks the file system itself, so the removal is not judged by its return value alone.
    EXPECT_EQ(getxattr(path.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)), -1);
    // The calls' own results: removing what is not there, or touching a missing file, fails.
    EXPECT_EQ(RemoveNoBackupAttribute(path), -1);
    EXPECT_EQ(SetNoBackupAttribute(folder.Join("missing")), -1);
}

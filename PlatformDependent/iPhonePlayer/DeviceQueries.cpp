#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

#include "Platform/Device/ExtendedAttributes.h"
#include "Platform/Device/HostClock.h"
#include "Platform/Device/HostStatistics.h"
#include "Platform/Device/MD5.h"
#include "Platform/Foundation/PlatformFolders.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/SimulatedNetwork.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A copy of the caller's values; its systemVersion is either null or points into s_StandInVersion,
// so the two must change together.
DeviceQueryStandIn s_StandIn;
std::string s_StandInVersion;
bool s_HasStandIn = false;

// The run's cached answers.
int s_SystemLanguage = -1;
int s_DeviceGeneration = 0;
// A separate flag, so that no generation value has to double as the mark for not computed.
bool s_DeviceGenerationComputed = false;
std::string s_UniqueIdentifier;
std::string s_DeviceName;
std::string s_DeviceModel;
std::string s_SystemName;
std::string s_SystemVersion;
// 0 means not measured yet. A failed measurement also gives 0 and is therefore tried again on the
// next call.
int s_MeasuredMemoryMB = 0;
std::string s_CopyBuffer;

// The extended attribute by which iOS backup recognises a file it should leave out.
const char kNoBackupAttribute[] = "com.apple.MobileBackup";

struct LanguageCode
{
    const char* code;
    int language;
};

// Test order: the first code that matches decides.
const LanguageCode kLanguageCodes[] = {
    {"af", kSystemLanguageAfrikaans},    {"ar", kSystemLanguageArabic},      {"eu", kSystemLanguageBasque},
    {"be", kSystemLanguageBelarusian},   {"bg", kSystemLanguageBulgarian},   {"ca", kSystemLanguageCatalan},
    {"zh", kSystemLanguageChinese},      {"hr", kSystemLanguageSerboCroatian}, {"cs", kSystemLanguageCzech},
    {"da", kSystemLanguageDanish},       {"nl", kSystemLanguageDutch},       {"en", kSystemLanguageEnglish},
    {"et", kSystemLanguageEstonian},     {"fo", kSystemLanguageFaroese},     {"fi", kSystemLanguageFinnish},
    {"fr", kSystemLanguageFrench},       {"de", kSystemLanguageGerman},      {"el", kSystemLanguageGreek},
    {"he", kSystemLanguageHebrew},       {"iw", kSystemLanguageHebrew},      {"hu", kSystemLanguageHungarian},
    {"is", kSystemLanguageIcelandic},    {"id", kSystemLanguageIndonesian},  {"in", kSystemLanguageIndonesian},
    {"it", kSystemLanguageItalian},      {"ja", kSystemLanguageJapanese},    {"ko", kSystemLanguageKorean},
    {"lv", kSystemLanguageLatvian},      {"lt", kSystemLanguageLithuanian},  {"no", kSystemLanguageNorwegian},
    {"pl", kSystemLanguagePolish},       {"pt", kSystemLanguagePortuguese},  {"ro", kSystemLanguageRomanian},
    {"ru", kSystemLanguageRussian},      {"sr", kSystemLanguageSerboCroatian}, {"sk", kSystemLanguageSlovak},
    {"sl", kSystemLanguageSlovenian},    {"es", kSystemLanguageSpanish},     {"sv", kSystemLanguageSwedish},
    {"th", kSystemLanguageThai},         {"tr", kSystemLanguageTurkish},     {"uk", kSystemLanguageUkrainian},
    {"vi", kSystemLanguageVietnamese},
};

// One row of the model table. Specific rows must stand before the bare family prefixes:
// "iPhone3,2" is decided by "iPhone3,", while "iPhone9,1" falls through to "iPhone". With "iPhone"
// first, no later iPhone row would be reached.
struct GenerationRule
{
    const char* model;
    // True compares only as many characters as the rule has; false needs the whole model to be
    // equal.
    bool prefix;
    int generation;
};

// Tested in order: the first rule that matches decides.
const GenerationRule kGenerationRules[] = {
    {"iPhone1,1", false, kDeviceGenerationIPhone1_1}, {"iPhone1,2", false, kDeviceGenerationIPhone1_2},
    {"iPhone2,1", false, kDeviceGenerationIPhone2_1}, {"iPhone3,", true, kDeviceGenerationIPhone3},
    {"iPhone4,", true, kDeviceGenerationIPhone4},     {"iPhone5,", true, kDeviceGenerationIPhone5},
    {"iPod1,1", false, kDeviceGenerationIPod1_1},     {"iPod2,1", false, kDeviceGenerationIPod2_1},
    {"iPod3,1", false, kDeviceGenerationIPod3_1},     {"iPod4,1", false, kDeviceGenerationIPod4_1},
    {"iPod5,", true, kDeviceGenerationIPod5},         {"iPad1,1", false, kDeviceGenerationIPad1_1},
    {"iPad2,", true, kDeviceGenerationIPad2},         {"iPad3,", true, kDeviceGenerationIPad3},
    {"iPhone", true, kDeviceGenerationIPhoneUnknown}, {"iPad", true, kDeviceGenerationIPadUnknown},
    {"iPod", true, kDeviceGenerationIPodUnknown},
};

// Reachability flag bits.
constexpr uint32_t kReachabilityReachable = 0x2;
constexpr uint32_t kReachabilityConnectionRequired = 0x4;
constexpr uint32_t kReachabilityCarrierNetwork = 0x40000;

// Adds up the free, active, inactive and wired pages and turns bytes into megabytes with a shift
// by 20: 131072 pages of 4096 bytes give 512. The 64-bit page count keeps the product from
// overflowing 32 bits. A failed query gives 0.
int MeasureSystemMemoryMB()
{
    HostVMStatistics statistics;
    if (!QueryHostVMStatistics(statistics))
        return 0;
    const uint64_t pages =
        statistics.freePages + statistics.activePages + statistics.inactivePages + statistics.wiredPages;
    return static_cast<int>((pages * statistics.pageSize) >> 20);
}

// Reads one dotted part; advances past it and its dot.
long NextVersionPart(const char*& text)
{
    // Null or used-up text reads as 0, which pads the shorter of two versions with zeros.
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    // The number ends at the first character that cannot belong to it, and the loop below drops
    // the rest of the part: "1b3.2" yields 1, then 2. A part with no leading number yields 0.
    const long value = std::strtol(text, &end, 10);
    text = end;
    while (*text && *text != '.')
        ++text;
    if (*text == '.')
        ++text;
    return value;
}

// A device string computed while its cache is empty.
const std::string& CachedDeviceString(std::string& cache, std::string SimulatedDeviceRecord::*field)
{
    // Emptiness is the mark for not read yet, so a field that is itself empty is fetched again on
    // each call.
    if (cache.empty())
        cache = GetSimulatedDevice().*field;
    return cache;
}

// The hardware address from an interface-list reply: the link-level address follows the
// interface name inside the link socket address that follows the message header.
bool HardwareAddressFromInterfaceList(const unsigned char* reply, size_t size, uint8_t address[6])
{
    // For the interface name "en0", the address starts 3 bytes after dataStart, because the name
    // fills the front of the data area.
    const size_t linkStart = sizeof(SimulatedInterfaceMessage);
    const size_t dataStart = linkStart + offsetof(SimulatedLinkAddress, data);
    if (size < dataStart)
        return false;
    SimulatedLinkAddress link;
    // Copies only the fixed fields before the data area; memcpy also avoids reading the struct at
    // an address that may not be aligned for it.
    std::memcpy(&link, reply + linkStart, dataStart - linkStart);
    const size_t addressStart = dataStart + link.nameLength;
    // The name length comes from the reply itself, so the end of the six bytes is checked before
    // they are copied.
    if (addressStart + 6 > size)
        return false;
    std::memcpy(address, reply + addressStart, 6);
    return true;
}
} // namespace

std::string GetCachesDirectory()
{
    return GetStandardFolderPath(kStandardFolderCaches);
}

std::string GetLibraryDirectory()
{
    return GetStandardFolderPath(kStandardFolderLibrary);
}

std::string GetDocumentsDirectory()
{
    return GetStandardFolderPath(kStandardFolderDocuments);
}

// Sets a one-byte attribute of value 1 and passes the result of the attribute call on unchanged.
int SetNoBackupAttribute(const std::string& path)
{
    const uint8_t value = 1;
    return SetFileExtendedAttribute(path.c_str(), kNoBackupAttribute, &value, sizeof(value));
}

int RemoveNoBackupAttribute(const std::string& path)
{
    return RemoveFileExtendedAttribute(path.c_str(), kNoBackupAttribute);
}

int SystemLanguageFromPreferredLanguage(const char* language)
{
    // The platform compares a two-character range; a shorter entry matches nothing.
    if (language == nullptr || language[0] == '\0' || language[1] == '\0')
        return kSystemLanguageUnknown;
    // Only the first two characters count, in either case, so "en-US" and "EN" both give English.
    for (const LanguageCode& entry : kLanguageCodes)
        if (ToLower(language[0]) == entry.code[0] && ToLower(language[1]) == entry.code[1])
            return entry.language;
    return kSystemLanguageUnknown;
}

int GetSystemLanguage()
{
    if (s_SystemLanguage != -1)
        return s_SystemLanguage;
    // Stored first, so that an empty preference list leaves unknown as the answer.
    s_SystemLanguage = kSystemLanguageUnknown;
    const std::vector<std::string> languages = GetSimulatedDevice().preferredLanguages;
    if (languages.empty())
        return s_SystemLanguage;
    s_SystemLanguage = SystemLanguageFromPreferredLanguage(languages[0].c_str());
    return s_SystemLanguage;
}

int DeviceGenerationFromModel(const char* model)
{
    if (model == nullptr)
        return kDeviceGenerationUnknown;
    for (const GenerationRule& rule : kGenerationRules)
    {
        const bool matches = rule.prefix ? std::strncmp(model, rule.model, std::strlen(rule.model)) == 0
                                         : std::strcmp(model, rule.model) == 0;
        if (matches)
            return rule.generation;
    }
    return kDeviceGenerationUnknown;
}

int GetDeviceGeneration()
{
    if (s_HasStandIn && s_StandIn.deviceGeneration >= 0)
        return s_StandIn.deviceGeneration;
    if (!s_DeviceGenerationComputed)
    {
        size_t length = 0;
        // The call without a buffer asks for the length alone. The vector is one byte longer to
        // leave room for the terminator; if the length stays 0, the model is empty and matches no
        // rule.
        QueryHardwareMachine(nullptr, &length);
        std::vector<char> machine(length + 1, '\0');
        QueryHardwareMachine(machine.data(), &length);
        machine[length] = '\0';
        s_DeviceGeneration = DeviceGenerationFromModel(machine.data());
        s_DeviceGenerationComputed = true;
    }
    return s_DeviceGeneration;
}

// A connection that must first be set up counts as unreachable, except on the carrier network. For
// example, 0x2 gives the local network, 0x6 gives not reachable and 0x40006 gives the carrier
// network.
int ReachabilityFromFlags(uint32_t flags)
{
    if ((flags & kReachabilityReachable) == 0)
        return kNotReachable;
    if ((flags & kReachabilityConnectionRequired) != 0 && (flags & kReachabilityCarrierNetwork) == 0)
        return kNotReachable;
    return (flags & kReachabilityCarrierNetwork) != 0 ? kReachableViaCarrierDataNetwork : kReachableViaLocalAreaNetwork;
}

int GetInternetReachability()
{
    uint32_t flags = 0;
    // A failed query is reported as not reachable.
    if (!SimulatedReachabilityFlags(flags))
        return kNotReachable;
    return ReachabilityFromFlags(flags);
}

void SetScreenCanDarken(bool canDarken)
{
    // The setting is kept as its inverse: allowing the screen to darken means leaving the idle
    // timer enabled.
    SetIdleTimerDisabled(!canDarken);
}

bool GetScreenCanDarken()
{
    return !IsIdleTimerDisabled();
}

// Compares versions part by part as numbers, so "10.0" ranks above "9.3", which a text comparison
// would reverse. The loop runs until both texts are used up: "6" against "6.0.1" compares 6 with
// 6, 0 with 0, then 0 with 1, and returns -1. "5" equals "5.0", and null equals an empty version.
int CompareSystemVersions(const char* a, const char* b)
{
    while ((a && *a) || (b && *b))
    {
        const long partA = NextVersionPart(a);
        const long partB = NextVersionPart(b);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

// The minimum is included and the maximum is not: between "6.0" and "7.0", version 6.1.3 is inside
// and 7.0 is outside. A null maximum reads as version 0, not as no limit.
bool IsSystemVersionInRange(const char* minVersion, const char* maxVersion)
{
    const std::string version =
        s_HasStandIn && s_StandIn.systemVersion ? std::string(s_StandIn.systemVersion) : GetSystemVersion();
    return CompareSystemVersions(version.c_str(), minVersion) >= 0 &&
           CompareSystemVersions(version.c_str(), maxVersion) < 0;
}

int QueryProcessorCount()
{
    const int count = QueryHostProcessorCount();
    // A count that is zero or negative becomes 1, so the result is at least one processor.
    return count > 0 ? count : 1;
}

int GetProcessorCount()
{
    const int simulated = GetSimulatedDevice().processorCount;
    // A simulated count of 0 or less hands the question to the host.
    return simulated > 0 ? simulated : QueryProcessorCount();
}

float GetScreenDPI()
{
    char machine[10] = {};
    size_t size = sizeof(machine);
    QueryHardwareMachine(machine, &size);
    // The first four characters of the model pick the base density. At a screen scale of 2, an
    // iPad gives 260 and other models give 320.
    const float density = std::strncmp(machine, "iPad", 4) == 0 ? 130.0f : 160.0f;
    return density * GetSimulatedDevice().screenScale;
}

std::string GetDeviceName()
{
    return CachedDeviceString(s_DeviceName, &SimulatedDeviceRecord::deviceName);
}

// Hashes the printed form of the address, not its six raw bytes. The upper-case digits and the
// colons are therefore part of the input, and changing either would change the identifier of every
// device. The result is 32 lower-case hex digits, two for each digest byte.
std::string DeviceIdentifierFromHardwareAddress(const uint8_t address[6])
{
    const std::string text = FormatString("%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2],
                                          address[3], address[4], address[5]);
    uint8_t digest[kMD5DigestLength];
    ComputeMD5(text.data(), text.size(), digest);
    std::string identifier;
    identifier.reserve(kMD5DigestLength * 2);
    for (uint8_t byte : digest)
        identifier += FormatString("%02x", byte);
    return identifier;
}

// Finds the interface index, asks for the reply size, fetches the reply and hashes the address
// found in it. Only success is cached: each failure prints a message and returns an empty string,
// so the next call starts over.
std::string GetDeviceUniqueIdentifier()
{
    if (!s_UniqueIdentifier.empty())
        return s_UniqueIdentifier;

    const unsigned index = SimulatedInterfaceNameToIndex("en0");
    if (index == 0)
    {
        ConsolePrintf("Error: if_nametoindex error\n");
        return std::string();
    }
    size_t size = 0;
    if (SimulatedInterfaceListQuery(index, nullptr, &size) < 0)
    {
        ConsolePrintf("Error: sysctl, take 1\n");
        return std::string();
    }
    // The deleter pairs malloc with free, so the early returns below release the buffer too.
    std::unique_ptr<unsigned char, decltype(&std::free)> reply(static_cast<unsigned char*>(std::malloc(size)),
                                                                 &std::free);
    if (!reply)
    {
        ConsolePrintf("Could not allocate memory. error!\n");
        return std::string();
    }
    uint8_t address[6];
    // The size is passed again, and the address search is bounded by what this second query leaves
    // in it.
    if (SimulatedInterfaceListQuery(index, reply.get(), &size) < 0 ||
        !HardwareAddressFromInterfaceList(reply.get(), size, address))
    {
        ConsolePrintf("Error: sysctl, take 2");
        return std::string();
    }
    s_UniqueIdentifier = DeviceIdentifierFromHardwareAddress(address);
    return s_UniqueIdentifier;
}

std::string GetSystemVersion()
{
    return CachedDeviceString(s_SystemVersion, &SimulatedDeviceRecord::systemVersion);
}

std::string GetSystemName()
{
    return CachedDeviceString(s_SystemName, &SimulatedDeviceRecord::systemName);
}

std::string GetDeviceModel()
{
    return CachedDeviceString(s_DeviceModel, &SimulatedDeviceRecord::model);
}

std::string GetOperatingSystemString()
{
    return FormatString("%s %s", GetSystemName().c_str(), GetSystemVersion().c_str());
}

std::string GetProcessorTypeString()
{
    return "ARMv7";
}

double GetMonotonicTimeSeconds()
{
    struct ClockBase
    {
        uint64_t start = 0;
        double factor = 0.0; // seconds per tick; stays 0 without a timebase
    };
    // Read before the static below is initialised, because its initialiser captures this reading.
    const uint64_t now = PlatformAbsoluteTime();
    // The first call's reading is the start, so that call answers exactly 0.
    static const ClockBase base = [now]() {
        ClockBase clock;
        clock.start = now;
        uint32_t numerator = 0;
        uint32_t denominator = 0;
        // The timebase ratio gives nanoseconds per tick, and 1e-9 makes that seconds: 125 over 3
        // is about 4.17e-8 seconds per tick. A zero denominator leaves the factor at 0, so every
        // call then answers 0.
        if (PlatformTimebaseInfo(numerator, denominator) && denominator != 0)
            clock.factor = numerator * 1e-9 / denominator;
        return clock;
    }();
    // The ticks are unsigned, so they are compared before subtracting; a reading before the start
    // gives 0 instead of wrapping to a huge value.
    return now > base.start ? static_cast<double>(now - base.start) * base.factor : 0.0;
}

std::string GetSystemCopyBuffer()
{
    return s_CopyBuffer;
}

void SetSystemCopyBuffer(const std::string& text)
{
    // The text is held in a variable of this process; the system pasteboard is not touched.
    s_CopyBuffer = text;
}

int GetSystemMemorySizeMB()
{
    // 0 is accepted as an override here; only a negative value leads on to the measurement.
    if (s_HasStandIn && s_StandIn.systemMemoryMB >= 0)
        return s_StandIn.systemMemoryMB;
    if (s_MeasuredMemoryMB == 0)
        s_MeasuredMemoryMB = MeasureSystemMemoryMB();
    return s_MeasuredMemoryMB;
}

void SetDeviceQueryStandIn(const DeviceQueryStandIn* standIn)
{
    s_HasStandIn = standIn != nullptr;
    s_StandIn = standIn ? *standIn : DeviceQueryStandIn();
    // The text is copied while the pointer still refers to the caller's string; only then is the
    // pointer turned to the copy. A null version stays null, which IsSystemVersionInRange takes as
    // no override.
    s_StandInVersion = s_StandIn.systemVersion ? s_StandIn.systemVersion : "";
    s_StandIn.systemVersion = s_StandIn.systemVersion ? s_StandInVersion.c_str() : nullptr;
}

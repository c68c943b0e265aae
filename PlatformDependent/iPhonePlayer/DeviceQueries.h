#pragma once

#include <cstdint>
#include <string>

// What the player shell answers about the device and its system. Values that need a system
// query are computed once and kept for the run (language, generation, identifier, the device
// strings, memory size); a query that failed is tried again on the next call. Main thread only,
// except GetMonotonicTimeSeconds, which any thread may call once start-up has called it.
//
// The standard folders themselves (GetStandardFolderPath, GetCachesFolderPath,
// GetDocumentsFolderPath) are the platform layer's, in Platform/Foundation/PlatformFolders.h.

// Values of GetSystemLanguage.
enum SystemLanguage
{
    kSystemLanguageAfrikaans = 0,
    kSystemLanguageArabic = 1,
    kSystemLanguageBasque = 2,
    kSystemLanguageBelarusian = 3,
    kSystemLanguageBulgarian = 4,
    kSystemLanguageCatalan = 5,
    kSystemLanguageChinese = 6,
    kSystemLanguageCzech = 7,
    kSystemLanguageDanish = 8,
    kSystemLanguageDutch = 9,
    kSystemLanguageEnglish = 10,
    kSystemLanguageEstonian = 11,
    kSystemLanguageFaroese = 12,
    kSystemLanguageFinnish = 13,
    kSystemLanguageFrench = 14,
    kSystemLanguageGerman = 15,
    kSystemLanguageGreek = 16,
    kSystemLanguageHebrew = 17,
    kSystemLanguageHungarian = 18,
    kSystemLanguageIcelandic = 19,
    kSystemLanguageIndonesian = 20,
    kSystemLanguageItalian = 21,
    kSystemLanguageJapanese = 22,
    kSystemLanguageKorean = 23,
    kSystemLanguageLatvian = 24,
    kSystemLanguageLithuanian = 25,
    kSystemLanguageNorwegian = 26,
    kSystemLanguagePolish = 27,
    kSystemLanguagePortuguese = 28,
    kSystemLanguageRomanian = 29,
    kSystemLanguageRussian = 30,
    kSystemLanguageSerboCroatian = 31,
    kSystemLanguageSlovak = 32,
    kSystemLanguageSlovenian = 33,
    kSystemLanguageSpanish = 34,
    kSystemLanguageSwedish = 35,
    kSystemLanguageThai = 36,
    kSystemLanguageTurkish = 37,
    kSystemLanguageUkrainian = 38,
    kSystemLanguageVietnamese = 39,
    kSystemLanguageUnknown = 40,
};

// Values of GetDeviceGeneration, named after the hardware model identifiers they stand for.
enum DeviceGeneration
{
    kDeviceGenerationUnknown = 0,
    kDeviceGenerationIPhone1_1 = 1,
    kDeviceGenerationIPhone1_2 = 2,
    kDeviceGenerationIPhone2_1 = 3,
    kDeviceGenerationIPod1_1 = 4,
    kDeviceGenerationIPod2_1 = 5,
    kDeviceGenerationIPod3_1 = 6,
    kDeviceGenerationIPad1_1 = 7,
    kDeviceGenerationIPhone3 = 8,
    kDeviceGenerationIPod4_1 = 9,
    kDeviceGenerationIPad2 = 10,
    kDeviceGenerationIPhone4 = 11,
    kDeviceGenerationIPad3 = 12,
    kDeviceGenerationIPhone5 = 13,
    kDeviceGenerationIPod5 = 14,
    kDeviceGenerationIPhoneUnknown = 10001,
    kDeviceGenerationIPadUnknown = 10002,
    kDeviceGenerationIPodUnknown = 10003,
};

// Values of GetInternetReachability.
enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};

// Standard folders of the user domain; empty when the platform gives none.
std::string GetCachesDirectory();
std::string GetLibraryDirectory();
std::string GetDocumentsDirectory();

// Set or remove the attribute that keeps a file out of device backups; the system call's
// result (0 success, -1 failure).
int SetNoBackupAttribute(const std::string& path);
int RemoveNoBackupAttribute(const std::string& path);

// The user's first preferred language.
int GetSystemLanguage();
// Language of a preferred-language entry from its first two characters, ignoring case;
// kSystemLanguageUnknown when they match no code (or the entry is shorter).
int SystemLanguageFromPreferredLanguage(const char* language);

// Generation number of the device model (10 = the iPad 2 models); 0 when unknown.
int GetDeviceGeneration();
// The generation of a hardware model identifier.
int DeviceGenerationFromModel(const char* model);

// Whether the internet is reachable, and how; asked anew each time.
int GetInternetReachability();
int ReachabilityFromFlags(uint32_t flags);

// Whether the screen may dim when the device is idle.
void SetScreenCanDarken(bool canDarken);
bool GetScreenCanDarken();

// The system version is at least minVersion and below maxVersion, comparing dotted numbers.
bool IsSystemVersionInRange(const char* minVersion, const char* maxVersion);

// Number of processors of the device (at least 1).
int QueryProcessorCount();
int GetProcessorCount();

// Screen density: 130 on tablets, 160 otherwise, times the main screen's scale.
float GetScreenDPI();

std::string GetDeviceName();
// 32 lower-case hex digits of the MD5 of the "en0" hardware address text; empty (retried on the
// next call) when the address cannot be read.
std::string GetDeviceUniqueIdentifier();
// The identifier of a hardware address.
std::string DeviceIdentifierFromHardwareAddress(const uint8_t address[6]);
std::string GetSystemVersion();
std::string GetSystemName();
std::string GetDeviceModel();
// System name, one space, system version.
std::string GetOperatingSystemString();
std::string GetProcessorTypeString();

// Seconds since the first call; the time base of all engine time.
double GetMonotonicTimeSeconds();

// An in-process text buffer; not shared with other applications.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);

// Physical memory in MB, measured once; 0 (not kept, asked again next time) when the query fails.
int GetSystemMemorySizeMB();

// Answers tests set in place of the device's. A negative number or a null text leaves that
// query to the device.
struct DeviceQueryStandIn
{
    int systemMemoryMB = -1;
    int deviceGeneration = -1;
    const char* systemVersion = nullptr;
};

// Null restores the device's answers. The stand-in and its text are copied.
void SetDeviceQueryStandIn(const DeviceQueryStandIn* standIn);

// Dotted numeric comparison: "4.3" < "4.10" < "5"; missing parts count as 0. Negative, 0 or
// positive like strcmp.
int CompareSystemVersions(const char* a, const char* b);

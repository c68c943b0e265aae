#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The in-process device that stands in for the platform's device, screen and application
// objects. The player configures it before the engine starts; without configuration it answers
// like the platform's simulator (the hardware model is the host's architecture).

enum SimulatedDeviceIdiom
{
    kSimulatedIdiomPhone = 0,
    kSimulatedIdiomPad = 1,
};

// Route-query faults a test can ask of the simulated network.
enum SimulatedRouteQueryFailure
{
    kRouteQueryAnswers = 0,
    kRouteQuerySizeFails = 1,
    kRouteQueryDataFails = 2,
};

struct SimulatedDeviceRecord
{
    SimulatedDeviceRecord();

    std::string hardwareModel; // the "hw.machine" system name
    std::string systemName = "iPhone OS";
    std::string systemVersion = "6.0";
    std::string deviceName = "Simulated Device";
    std::string model = "iPhone";
    // The user's preferred languages, most preferred first.
    std::vector<std::string> preferredLanguages = {"en"};
    int idiom = kSimulatedIdiomPhone;
    float screenScale = 1.0f;
    // The main screen's bounds in points.
    float screenWidth = 320.0f;
    float screenHeight = 480.0f;
    // Hardware address of the interface "en0"; without one the interface does not exist.
    bool hasEn0 = true;
    uint8_t en0Address[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    // Reachability flags of the default route; unreadable flags make the query fail.
    bool reachabilityReadable = true;
    uint32_t reachabilityFlags = 0x2;
    bool idleTimerDisabled = false;
    int routeQueryFailure = kRouteQueryAnswers;
    // The alias of the game services player signed in on this host; empty: nobody.
    std::string gameCenterPlayer;
    // The two synthetic cameras; false: the device lists none.
    bool hasCameras = true;
    // The processor count the device answers; 0: the host's.
    int processorCount = 0;
};

// Copy of the current record. The first use reads the settings file named by the environment
// variable TOVAK_DEVICE_SETTINGS, when set, over the defaults.
SimulatedDeviceRecord GetSimulatedDevice();
void SetSimulatedDevice(const SimulatedDeviceRecord& record);
// The record becomes that hardware: its "hw.machine" name and, for a name of a known family
// ("iPhone…", "iPod…", "iPad…"), the model text and idiom such a device gives ("iPhone", "iPod
// touch", "iPad"; pad only for an iPad). Another name (a simulator's) changes only the machine.
void SetSimulatedHardware(SimulatedDeviceRecord& record, const std::string& machine);

// "key = value" lines over the record ('#' starts a comment line). Keys: machine, systemName,
// systemVersion, name, model, languages (comma-separated), idiom (phone or pad), screenScale,
// en0 (six hex bytes with colons, or none), reachability (flags, or unavailable),
// idleTimerDisabled (0/1/true/false), gameCenterPlayer (an alias), cameras (none or default),
// processors (a count of 1 or more). On failure the record is unchanged and error says why.
bool ParseSimulatedDeviceSettings(const std::string& text, SimulatedDeviceRecord& record, std::string& error);
bool LoadSimulatedDeviceSettings(const std::string& path, SimulatedDeviceRecord& record, std::string& error);

// The platform's "hw.machine" query: with a null buffer, size receives the length including
// the terminator. Otherwise up to size bytes are copied; 0 when the whole value fit, -1 when it
// was cut.
int QueryHardwareMachine(char* buffer, size_t* size);

// The shared application's idle timer.
void SetIdleTimerDisabled(bool disabled);
bool IsIdleTimerDisabled();

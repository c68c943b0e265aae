/*
 * Holds the process's one simulated device record behind a mutex and fills it lazily: the first
 * access applies the settings file named by an environment variable, unless SetSimulatedDevice
 * supplied a record earlier. Settings text passes from LoadSimulatedDeviceSettings through
 * ParseSimulatedDeviceSettings, which splits it into lines, to ApplySetting, which checks and
 * stores one key. Parsing works on a copy, so a file with one bad line leaves the record
 * untouched. Readers get a copy as well and need no lock to use it.
 */
#include "Platform/UIKit/SimulatedDevice.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace
{
struct DeviceState
{
    Mutex mutex;
    bool initialized = false;
    SimulatedDeviceRecord record;
};

DeviceState& GetDeviceState()
{
    static DeviceState state;
    return state;
}

// Empty when the system call fails.
std::string HostMachineName()
{
    utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.machine;
}

std::string Trimmed(const std::string& text)
{
    const char* whitespace = " \t\r\n";
    const size_t first = text.find_first_not_of(whitespace);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

// Matching is exact, so "True" is refused; a refused value leaves the output as it was.
bool ParseBool(const std::string& value, bool& out)
{
    if (value == "1" || value == "true")
        out = true;
    else if (value == "0" || value == "false")
        out = false;
    else
        return false;
    return true;
}

// Six pairs of hex digits and five colons make 6 * 2 + 5 = 17 characters, and pair i starts at i *
// 3. A failure part way leaves the earlier bytes written, which is harmless to the caller's record
// because parsing fills a copy.
bool ParseHardwareAddress(const std::string& value, uint8_t address[6])
{
    if (value.size() != 17)
        return false;
    for (int i = 0; i < 6; ++i)
    {
        const char* begin = value.data() + i * 3;
        if (i < 5 && begin[2] != ':')
            return false;
        unsigned byte = 0;
        const auto result = std::from_chars(begin, begin + 2, byte, 16);
        // from_chars succeeds after a single digit, as in "1g"; comparing the end pointer refuses
        // such a pair.
        if (result.ec != std::errc() || result.ptr != begin + 2)
            return false;
        address[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

bool ParseFlags(const std::string& value, uint32_t& flags)
{
    // from_chars does not accept a "0x" prefix, so it is detected and skipped here: "0x10" gives
    // 16 and "10" gives 10. A bare "0x" is too short to count as hex and fails at the 'x'.
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    const char* begin = value.data() + (hex ? 2 : 0);
    const char* end = value.data() + value.size();
    const auto result = std::from_chars(begin, end, flags, hex ? 16 : 10);
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

// False means an unknown key or a value that does not parse; the caller turns either into an error
// naming the line. Plain text keys take any value, even an empty one.
bool ApplySetting(const std::string& key, const std::string& value, SimulatedDeviceRecord& record)
{
    if (key == "machine")
        record.hardwareModel = value;
    else if (key == "systemName")
        record.systemName = value;
    else if (key == "systemVersion")
        record.systemVersion = value;
    else if (key == "name")
        record.deviceName = value;
    else if (key == "model")
        record.model = value;
    else if (key == "languages")
    {
        // The setting replaces the whole list instead of adding to it. Blank items are dropped, so
        // "en, ,fr" leaves "en" and "fr".
        record.preferredLanguages.clear();
        for (const std::string& language : SplitString(value, ','))
        {
            const std::string trimmed = Trimmed(language);
            if (!trimmed.empty())
                record.preferredLanguages.push_back(trimmed);
        }
    }
    else if (key == "idiom")
    {
        if (value == "phone")
            record.idiom = kSimulatedIdiomPhone;
        else if (value == "pad")
            record.idiom = kSimulatedIdiomPad;
        else
            return false;
    }
    else if (key == "screenScale")
    {
        float scale = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), scale);
        // The whole value must be used up, so "2x" fails. Writing the test as !(scale > 0) also
        // refuses NaN, which from_chars can produce and which scale <= 0 would let through.
        if (result.ec != std::errc() || result.ptr != value.data() + value.size() || !(scale > 0))
            return false;
        record.screenScale = scale;
    }
    else if (key == "en0")
    {
        if (value == "none")
            record.hasEn0 = false;
        else if (ParseHardwareAddress(value, record.en0Address))
            record.hasEn0 = true;
        else
            return false;
    }
    else if (key == "reachability")
    {
        // The flags keep their earlier value here; only their readability changes.
        if (value == "unavailable")
            record.reachabilityReadable = false;
        else if (ParseFlags(value, record.reachabilityFlags))
            record.reachabilityReadable = true;
        else
            return false;
    }
    else if (key == "idleTimerDisabled")
        return ParseBool(value, record.idleTimerDisabled);
    else if (key == "gameCenterPlayer")
        record.gameCenterPlayer = value;
    else if (key == "cameras")
    {
        if (value != "none" && value != "default")
            return false;
        // Both accepted words reach this line, so the comparison alone sets the flag.
        record.hasCameras = value == "default";
    }
    else if (key == "processors")
    {
        int count = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), count);
        if (result.ec != std::errc() || result.ptr != value.data() + value.size() || count < 1)
            return false;
        record.processorCount = count;
    }
    else
        return false;
    return true;
}

// Caller holds the state's mutex.
void InitializeFromEnvironment(DeviceState& state)
{
    if (state.initialized)
        return;
    // Set before loading, so a file that cannot be applied is reported once and not tried again on
    // every access.
    state.initialized = true;
    const char* path = std::getenv("TOVAK_DEVICE_SETTINGS");
    if (path == nullptr || *path == '\0')
        return;
    std::string error;
    // After a failure the record keeps the values it had, which are the defaults at this point.
    if (!LoadSimulatedDeviceSettings(path, state.record, error))
        ErrorString(("Simulated device settings not applied: " + error).c_str());
}
} // namespace

// The host's own machine name stands as the hardware model until a setting or a caller replaces
// it.
SimulatedDeviceRecord::SimulatedDeviceRecord() : hardwareModel(HostMachineName())
{
}

SimulatedDeviceRecord GetSimulatedDevice()
{
    DeviceState& state = GetDeviceState();
    MutexLock lock(state.mutex);
    InitializeFromEnvironment(state);
    return state.record;
}

void SetSimulatedDevice(const SimulatedDeviceRecord& record)
{
    DeviceState& state = GetDeviceState();
    MutexLock lock(state.mutex);
    // Keeps a later access from loading the environment's settings over this record.
    state.initialized = true;
    state.record = record;
}

void SetSimulatedHardware(SimulatedDeviceRecord& record, const std::string& machine)
{
    record.hardwareModel = machine;
    struct Family
    {
        const char* prefix;
        const char* model;
        int idiom;
    };
    static constexpr Family kFamilies[] = {{"iPhone", "iPhone", kSimulatedIdiomPhone},
                                           {"iPod", "iPod touch", kSimulatedIdiomPhone},
                                           {"iPad", "iPad", kSimulatedIdiomPad}};
    // rfind from position 0 can match only at the start, so "iPad2,1" selects the iPad row. A
    // machine of no listed family, such as "x86_64", changes the hardware model and leaves model
    // and idiom alone.
    for (const Family& family : kFamilies)
        if (machine.rfind(family.prefix, 0) == 0)
        {
            record.model = family.model;
            record.idiom = family.idiom;
            return;
        }
}

bool ParseSimulatedDeviceSettings(const std::string& text, SimulatedDeviceRecord& record, std::string& error)
{
    SimulatedDeviceRecord parsed = record;
    size_t lineStart = 0;
    int lineNumber = 0;
    // The end position is included so that a last line without a newline is read too. The start
    // then moves to size + 1, which ends the loop; empty text counts as one blank line and
    // succeeds.
    while (lineStart <= text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        ++lineNumber;
        const std::string line = Trimmed(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first equals sign splits the line, so "name = a=b" gives the key "name" and the
        // value "a=b".
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            error = FormatString("line %d: expected key = value", lineNumber);
            return false;
        }
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        if (!ApplySetting(key, value, parsed))
        {
            error = FormatString("line %d: bad setting '%s' = '%s'", lineNumber, key.c_str(), value.c_str());
            return false;
        }
    }
    // Reached only when every line was accepted.
    record = parsed;
    return true;
}

bool LoadSimulatedDeviceSettings(const std::string& path, SimulatedDeviceRecord& record, std::string& error)
{
    std::string text;
    if (!RegularFileExists(path) || !ReadFileToString(text, path))
    {
        error = "cannot read " + path;
        return false;
    }
    if (!ParseSimulatedDeviceSettings(text, record, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// A null buffer asks for the size needed, terminating null included; otherwise the size says how
// much the buffer holds and returns how much was written. "iPad2,1" needs 8 bytes: with a size of
// 4 the buffer gets "iPad" without a terminator, and the result is -1.
int QueryHardwareMachine(char* buffer, size_t* size)
{
    if (size == nullptr)
        return -1;
    const std::string machine = GetSimulatedDevice().hardwareModel;
    const size_t needed = machine.size() + 1;
    if (buffer == nullptr)
    {
        *size = needed;
        return 0;
    }
    const size_t copied = *size < needed ? *size : needed;
    std::memcpy(buffer, machine.c_str(), copied);
    *size = copied;
    return copied == needed ? 0 : -1;
}

void SetIdleTimerDisabled(bool disabled)
{
    DeviceState& state = GetDeviceState();
    MutexLock lock(state.mutex);
    // Must come before the change: otherwise the next read would load the settings file and could
    // overwrite the flag just set.
    InitializeFromEnvironment(state);
    state.record.idleTimerDisabled = disabled;
}

bool IsIdleTimerDisabled()
{
    return GetSimulatedDevice().idleTimerDisabled;
}

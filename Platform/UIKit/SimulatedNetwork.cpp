/*
 * Answers interface and reachability queries from a fresh copy of the device record. A caller
 * finds the index by name, asks for the list's size with a null buffer, then calls again to
 * receive one header followed by one link address.
 */
#include "Platform/UIKit/SimulatedNetwork.h"

#include "Platform/UIKit/SimulatedDevice.h"

#include <cstring>

namespace
{
constexpr unsigned kEn0Index = 1;
constexpr char kEn0Name[] = "en0";
constexpr size_t kEntrySize = sizeof(SimulatedInterfaceMessage) + sizeof(SimulatedLinkAddress);
} // namespace

unsigned SimulatedInterfaceNameToIndex(const char* name)
{
    if (name == nullptr || std::strcmp(name, kEn0Name) != 0)
        return 0;
    return GetSimulatedDevice().hasEn0 ? kEn0Index : 0;
}

int SimulatedInterfaceListQuery(unsigned interfaceIndex, void* buffer, size_t* size)
{
    if (size == nullptr)
        return -1;
    const SimulatedDeviceRecord device = GetSimulatedDevice();
    if (!device.hasEn0 || interfaceIndex != kEn0Index)
        return -1;
    if (buffer == nullptr)
    {
        // The size fault affects just this null-buffer call and the data fault just the filling
        // call, so a test can fail either step separately.
        if (device.routeQueryFailure == kRouteQuerySizeFails)
            return -1;
        *size = kEntrySize;
        return 0;
    }
    if (device.routeQueryFailure == kRouteQueryDataFails || *size < kEntrySize)
        return -1;

    SimulatedInterfaceMessage header = {};
    header.messageLength = static_cast<uint16_t>(kEntrySize);
    header.version = 5;
    header.type = 0xe; // interface information
    header.interfaceIndex = static_cast<uint16_t>(kEn0Index);

    SimulatedLinkAddress link = {};
    link.length = sizeof(SimulatedLinkAddress);
    link.family = kSimulatedLinkFamily;
    link.interfaceIndex = static_cast<uint16_t>(kEn0Index);
    link.type = 6; // ethernet
    link.nameLength = sizeof(kEn0Name) - 1;
    link.addressLength = 6;
    // The name is stored without a terminator: "en0" takes bytes 0 to 2 and the address bytes 3 to
    // 8, so readers must use nameLength to find the address.
    std::memcpy(link.data, kEn0Name, link.nameLength);
    std::memcpy(link.data + link.nameLength, device.en0Address, 6);

    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::memcpy(out, &header, sizeof(header));
    std::memcpy(out + sizeof(header), &link, sizeof(link));
    *size = kEntrySize;
    return 0;
}

bool SimulatedReachabilityFlags(uint32_t& flags)
{
    const SimulatedDeviceRecord device = GetSimulatedDevice();
    if (!device.reachabilityReadable)
        return false;
    // On failure the caller's value is left untouched.
    flags = device.reachabilityFlags;
    return true;
}

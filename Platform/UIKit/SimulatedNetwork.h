#pragma once

#include <cstddef>
#include <cstdint>

// The simulated device's network services, shaped after the platform calls the device queries
// make: interface index by name, the route table's interface list and the reachability flags.

// Interface message header that starts each entry of the interface list.
struct SimulatedInterfaceMessage
{
    uint16_t messageLength;
    uint8_t version;
    uint8_t type;
    int32_t addressMask;
    int32_t flags;
    uint16_t interfaceIndex;
    uint16_t padding;
};

// Link-level socket address that follows the header: the interface name (nameLength bytes),
// then the hardware address (addressLength bytes), both in data.
struct SimulatedLinkAddress
{
    uint8_t length;
    uint8_t family;
    uint16_t interfaceIndex;
    uint8_t type;
    uint8_t nameLength;
    uint8_t addressLength;
    uint8_t selectorLength;
    char data[12];
};

constexpr uint8_t kSimulatedLinkFamily = 18;

// Index of the named interface, 0 when there is none.
unsigned SimulatedInterfaceNameToIndex(const char* name);

// The interface-list query for one interface: a null buffer asks for the size; otherwise size
// holds the buffer's capacity and receives the bytes written. 0 on success, -1 on failure.
int SimulatedInterfaceListQuery(unsigned interfaceIndex, void* buffer, size_t* size);

// Flags of the route to the all-zero address; false when they cannot be read.
bool SimulatedReachabilityFlags(uint32_t& flags);

/*
 * Converts IPv4 addresses and ports to and from text and prints GUIDs; the parsers fill their
 * output only when the whole text is good, so a failed call leaves the caller's value unchanged.
 */
#include "Platform/NetKit/NetTypes.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string IPv4ToString(uint32_t binaryAddress)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&binaryAddress);
    // Four three-digit numbers, three dots and the terminating zero: 12 + 3 + 1.
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

bool IPv4FromString(const char* text, uint32_t& binaryAddress)
{
    if (text == nullptr)
        return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    return true;
}

std::string SystemAddress::ToString(bool withPort) const
{
    if (IsUnassigned())
        return "UNASSIGNED_SYSTEM_ADDRESS";
    std::string text = IPv4ToString(binaryAddress);
    if (withPort)
        text += ":" + std::to_string(port);
    return text;
}

bool SystemAddress::FromString(const char* text)
{
    if (text == nullptr)
        return false;
    const char* colon = std::strchr(text, ':');
    std::string host = colon ? std::string(text, colon) : std::string(text);
    uint32_t address;
    if (!IPv4FromString(host.c_str(), address))
        return false;
    // The port is parsed into a local first, so bad text after the colon leaves both fields as
    // they were.
    uint16_t newPort = port;
    if (colon)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(colon + 1, &end, 10);
        // Refuses an empty port, trailing characters and values past 16 bits: ":", ":80x" and
        // ":70000" all fail.
        if (end == colon + 1 || *end != '\0' || value > 65535)
            return false;
        newPort = static_cast<uint16_t>(value);
    }
    binaryAddress = address;
    port = newPort;
    return true;
}

SystemAddress SystemAddress::Make(const char* dotted, uint16_t p)
{
    uint32_t address;
    if (!IPv4FromString(dotted, address))
        return SystemAddress();
    return SystemAddress(address, p);
}

std::string NetGUID::ToString() const
{
    return std::to_string(g);
}

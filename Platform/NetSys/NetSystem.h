#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The operating system's socket services the network utilities use: the interface list, the
// local-address probe (a UDP socket connected outwards, nothing sent) and an ICMP datagram socket.
// Every call reports failure with -1 or false and leaves the system's error number in LastError.
// Tests inject a scripted implementation instead of the host's.
class NetSystem
{
public:
    struct Interface
    {
        std::string name;
        bool hasAddress = false;
        bool up = false;
        bool ipv4 = false;
        uint32_t address = 0; // network byte order
    };

    virtual ~NetSystem() = default;

    virtual bool GetInterfaces(std::vector<Interface>& interfaces) = 0;
    // Dotted text of the address into the buffer; false when it does not fit.
    virtual bool AddressToText(uint32_t address, char* buffer, size_t size) = 0;

    virtual int OpenUdpSocket() = 0;
    virtual int OpenIcmpSocket() = 0;
    virtual bool SetReceiveTimeout(int socket, int milliseconds) = 0;
    virtual bool Connect(int socket, uint32_t address, uint16_t port) = 0;
    virtual bool GetSocketName(int socket, uint32_t& address) = 0;
    virtual ssize_t Send(int socket, const uint8_t* data, size_t length) = 0;
    // 0 is the end of data; -1 an error or a time-out.
    virtual ssize_t Receive(int socket, uint8_t* buffer, size_t length) = 0;
    virtual bool CloseSocket(int socket) = 0;

    virtual int LastError() const = 0;
    // Milliseconds of a steady clock.
    virtual uint64_t NowMs() = 0;
};

// The host's implementation.
NetSystem& GetHostNetSystem();

// Reports the text followed by the system's text for the error number.
void PrintSystemError(const char* text, int errorNumber);

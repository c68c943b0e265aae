#pragma once

#include <cstdint>
#include <string>

// The platform's string object as the host stand-in keeps it: UTF-16 code units, as the
// platform stores them. Platform services hand these out by pointer; null means no string.
using HostString = std::u16string;

// The longest UTF-8 form the conversion accepts; longer strings convert to the empty string.
constexpr size_t kHostStringMaxUTF8Bytes = 4095;

// UTF-8 engine string of a host string. Null, a string with an unpaired surrogate and a string
// whose UTF-8 form needs more than 4095 bytes give the empty string.
std::string CFStringToString(const HostString* string);

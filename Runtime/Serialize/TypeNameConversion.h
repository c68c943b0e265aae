#pragma once

#include <string>
#include <vector>

// Type names that stored data may be read as (stored name -> readable names, several allowed).
void RegisterTypeNameConversion(const char* storedTypeName, const char* readAsTypeName);
// The engine's table; filled once when the persistent manager is created.
void RegisterTypeNameConversions();
// The names a stored type may be read as, in registration order.
std::vector<std::string> GetTypeNameConversions(const char* storedTypeName);
size_t GetTypeNameConversionCount();

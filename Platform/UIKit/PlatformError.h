#pragma once

#include <optional>
#include <string>

// The platform's error object: what the engine reads of it.
struct PlatformError
{
    std::optional<std::string> localizedDescription;
};

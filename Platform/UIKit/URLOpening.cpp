/*
 * Opening a URL overwrites one process-wide string under its mutex and then logs the address;
 * reading hands back a copy made under the same mutex, so no caller keeps a reference into the
 * shared state.
 */
#include "Platform/UIKit/URLOpening.h"

#include "Runtime/Utilities/LogAssert.h"

#include <mutex>

namespace
{
struct OpenedURL
{
    std::mutex mutex;
    std::string last;
};

OpenedURL& GetOpenedURL()
{
    static OpenedURL opened;
    return opened;
}
} // namespace

void PlatformOpenURL(const std::string& url)
{
    {
        OpenedURL& opened = GetOpenedURL();
        std::lock_guard<std::mutex> lock(opened.mutex);
        opened.last = url;
    }
    ConsolePrintf("-> openURL: %s\n", url.c_str());
}

std::string GetLastOpenedURL()
{
    OpenedURL& opened = GetOpenedURL();
    std::lock_guard<std::mutex> lock(opened.mutex);
    return opened.last;
}

void ClearLastOpenedURL()
{
    OpenedURL& opened = GetOpenedURL();
    std::lock_guard<std::mutex> lock(opened.mutex);
    opened.last.clear();
}

#include "Platform/UIKit/MainBundle.h"

#include <mutex>

namespace
{
struct BundleState
{
    std::mutex mutex;
    std::string path;
    InfoDictionary info;
};

BundleState& GetBundleState()
{
    static BundleState state;
    return state;
}
} // namespace

void SetMainBundle(const std::string& bundlePath, const InfoDictionary& info)
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.path = bundlePath;
    state.info = info;
}

std::string GetMainBundlePath()
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.path;
}

InfoDictionary GetMainBundleInfoDictionary()
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.info;
}

bool GetInfoPlistString(const std::string& key, std::string& value)
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.info.find(key);
    if (found == state.info.end() || found->second.isArray)
        return false;
    value = found->second.string;
    return true;
}

std::vector<std::string> GetInfoPlistArray(const std::string& key)
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.info.find(key);
    if (found == state.info.end() || !found->second.isArray)
        return {};
    return found->second.array;
}

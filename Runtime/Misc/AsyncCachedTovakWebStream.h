#pragma once

#include "Runtime/Misc/PreloadManagerOperation.h"

#include <string>

class AssetBundle;

// Loads a cached download's files and its bundle object on the loading thread; the main thread
// integrates the objects and hands the bundle over.
class AsyncCachedTovakWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedTovakWebStream(const std::string& url, int version);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    // Instance ID of the loaded bundle; 0 when none. Read once done.
    int GetAssetBundleInstanceID() const { return m_Bundle; }
    const std::string& GetUrl() const { return m_Url; }
    int GetVersion() const { return m_Version; }
    // Empty when nothing failed.
    const std::string& GetError() const { return m_Error; }
    // The failure must not lead to a download.
    bool IsFatal() const { return m_Fatal; }

private:
    friend void LoadCachedAssetBundle(AsyncCachedTovakWebStream& operation);

    int m_Bundle;
    AssetBundle* m_BundleObject;
    std::string m_Url;
    std::string m_Error;
    int m_Version;
    bool m_Fatal;
};

// Loading thread: opens the cached files of the operation's URL and version and finds or makes
// their bundle object.
void LoadCachedAssetBundle(AsyncCachedTovakWebStream& operation);

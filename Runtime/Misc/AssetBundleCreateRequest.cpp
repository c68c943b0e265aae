/*
 * Turns bundle bytes in memory into an asset bundle through the preload queue. The constructor
 * checks the header and feeds a web stream, Perform waits for that stream, and IntegrateMainThread
 * builds the bundle and publishes its ID.
 */
#include "Runtime/Misc/AssetBundleCreateRequest.h"

#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/LogAssert.h"

AssetBundleCreateRequest::AssetBundleCreateRequest(const uint8_t* bytes, size_t length)
    : m_WebStream(nullptr), m_AssetBundle(0)
{
    WebStreamHeader header;
    const int result = ParseWebStreamHeader(header, bytes, bytes + length);
    if (result != kWebStreamHeaderOk)
    {
        ErrorString(result == kWebStreamHeaderIncomplete ? "Asset bundle is incomplete" : "Error parsing asset bundle");
        // Finished without being queued; the stream stays null, which GetProgress and the
        // destructor both test for.
        Finish(1.0f);
        return;
    }
    PreloadManager& preload = GetPreloadManager();
    m_WebStream = new TovakWebStream(nullptr, 0);
    m_WebStream->SetThreadPriority(preload.GetPriority());
    // Paired with the Release in the destructor.
    m_WebStream->Retain();
    m_WebStream->FeedData(bytes, length, true);
    // Queued last, because Perform uses the stream without a null test.
    preload.AddToQueue(this);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

float AssetBundleCreateRequest::GetProgress()
{
    if (m_WebStream == nullptr)
        return 1.0f;
    m_WebStream->UpdateProgress();
    const float progress = m_WebStream->GetProgress();
    GetProgressValue().store(progress, std::memory_order_release);
    return progress;
}

void AssetBundleCreateRequest::Perform()
{
    m_WebStream->WaitUntilDone();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    AssetBundle* bundle = LoadAssetBundleFromWebStream(m_WebStream, "<unknown>");
    // Stored before Finish, so whoever sees the request done can already read the ID.
    m_AssetBundle.store(bundle != nullptr ? bundle->GetInstanceID() : 0, std::memory_order_release);
    Finish(1.0f);
}

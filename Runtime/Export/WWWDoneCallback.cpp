#include "Runtime/Export/WWWDoneCallback.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Export/WWW.h"

namespace
{
constexpr float kRepeatEveryPass = -1.0f;

struct WWWDoneRecord
{
    WWW* download;
    DelayedCallback callback;
    Object* owner;
    void* userData;
    DelayedCallCleanup cleanup;
};

void DestroyWWWDoneRecord(void* userData)
{
    auto* record = static_cast<WWWDoneRecord*>(userData);
    if (record->download != nullptr)
        record->download->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}

bool MatchWWWDoneRecord(void* callUserData, void* matchData)
{
    return callUserData == matchData;
}
} // namespace

void CallWhenWWWIsDone(WWW& download, DelayedCallback callback, Object* owner, void* userData,
                       DelayedCallCleanup cleanup)
{
    auto* record = new WWWDoneRecord{&download, callback, owner, userData, cleanup};
    download.Retain();
    CallDelayed(&PollWWWDone, PPtr<Object>(owner), 0.0f, record, kRepeatEveryPass, &DestroyWWWDoneRecord,
                kRunDynamicFrameRate | kWaitForNextFrame);
}

void PollWWWDone(Object* owner, void* userData)
{
    auto* record = static_cast<WWWDoneRecord*>(userData);
    if (record->download != nullptr && !record->download->IsDone())
        return;
    // The callback may destroy the owner, and with it this poll and its record: only the record's
    // address is used afterwards, to find the poll if it is still queued.
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    record->callback(owner, record->userData);
    // Cancelling runs the record's cleanup, which frees it.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(ownerID, &PollWWWDone, &MatchWWWDoneRecord, record);
}

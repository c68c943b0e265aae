/*
 * Connects the managed GameCenterPlatform class to the GameKit service: script requests go out as
 * kit calls, and the answers come back as calls on managed methods. A kit handler passes its work
 * through RunOnMain, where results are written into managed records and handed over by direct
 * invocation. Completion signals mostly go into a locked queue instead, which the player loop
 * drains one entry per call once InstallGameCenterLoopHook has run. The first GetGameCenterState
 * call stores the scripting domain that later invocations attach to, so it has to come before the
 * other requests. The achievement cache, the banner setting and the list of open screens are
 * shared by the whole process.
 */
#include "PlatformDependent/iPhonePlayer/GameCenter.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "Platform/GameKit/GameKitService.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kGameCenterNamespace = "TovakEngine.SocialPlatforms.GameCenter";
constexpr int kAfterLoadMadeByCode = 4;
constexpr int kDefaultProfileTextureSize = 76;
// The largest record the layer fills on the stack (where the collector sees its strings).
constexpr std::size_t kMaxRecordSize = 128;

// One managed method call waiting for the player loop. An argument equal to kGameCenterNoArgument
// means the method is called without arguments.
struct GameCenterCallback
{
    // The pointer is stored and the text is not copied, so it must outlive the queue entry. The
    // callers here pass string literals.
    const char* method;
    int argument;
};

// The result queue and its lock live for the whole process.
Mutex s_GameCenterCallbackMutex;
// Kept in arrival order, because some results are queued as a pair whose first call must reach
// script before the second, such as clearing the descriptions and then triggering their callback.
std::deque<GameCenterCallback> s_GameCenterCallbackQueue;

// Null until GetGameCenterState first runs. Every ScriptingThreadScope in this layer is made with
// it.
MonoDomain* s_ScriptingDomain = nullptr;
// No value means the achievements were never loaded, which is different from a loaded but empty
// map: ReportGameCenterProgress starts a load in the first case and goes ahead in the second. Keys
// are identifiers, and achievements without one share the empty key.
std::optional<std::map<std::string, GameKitAchievement>> s_AchievementCache;
// Copied into an achievement when ReportGameCenterProgress creates it, so a later change does not
// affect entries already in the cache.
bool s_ShowsCompletionBanner = false;

// The platform log of this host: standard output, through the console.
void PlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PlatformLog(const char* format, ...)
{
    // vsnprintf cuts the text at 2047 characters plus the terminator, so a long description is
    // shortened and cannot overrun the buffer.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign inside a player name or error
    // message is not read as a format again.
    ConsolePrintf("%s", text);
}

// The returned pointer leads into the error itself, so it may be used only while that error is
// alive.
const char* Describe(const GameKitResult& error)
{
    return error ? error->localizedDescription.c_str() : "";
}

// Formats the kit's seconds as UTC text for the log. The value passes through
// GameCenterDateSeconds first, so NaN prints as 1970-01-01 00:00:00 and anything above 2147483647
// prints as 2038-01-19 03:14:07.
std::string DateDescription(double seconds)
{
    const std::time_t whole = static_cast<std::time_t>(GameCenterDateSeconds(seconds));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

// Handler bodies touch managed data and the layer's state: they run on the main thread. Without a
// main run loop to post to, the body runs where it is, attached to the runtime.
void RunOnMain(std::function<void()> body)
{
    // On the main thread the body runs at once, before RunOnMain returns, so a handler called
    // there finishes its work inside the kit's call.
    if (IsScriptingMainThread())
    {
        body();
        return;
    }
    if (SimulatedApplication* application = GetSharedApplication())
    {
        // The body runs later, after the handler has returned. It must therefore own what it
        // captures, which is why the handlers copy photo bytes and move lists into their lambdas.
        application->GetRunLoop().PerformOnMain(std::move(body));
        return;
    }
    // Managed calls need a thread attached to the runtime. If scripts cannot run in the domain,
    // the body is dropped.
    ScriptingThreadScope scope(s_ScriptingDomain);
    if (scope.CanRunScripts())
        body();
}

// Prefers the class already held in the common class table, picked by the member pointer, and
// searches the assemblies by name when the table or its entry is missing. RecordBuffer and
// NewRecordArray both accept a null class, so a failed lookup leads to skipped records or a null
// array.
MonoClass* SocialClass(MonoClass* CommonScriptingClasses::*member, const char* name)
{
    if (CommonScriptingClasses* common = GetCommonScriptingClassesPtr())
        if (common->*member != nullptr)
            return common->*member;
    return FindClassInAnyAssembly(kGameCenterNamespace, name);
}

MonoClass* PlatformClass()
{
    return SocialClass(&CommonScriptingClasses::gameCenterPlatform, "GameCenterPlatform");
}

void InvokeGameCenterPlatformMethod(const char* method, void** arguments)
{
    // The scope is opened for each call, so callers need not attach their thread first. When
    // scripts cannot run, the call is silently left out.
    ScriptingThreadScope scope(s_ScriptingDomain);
    if (scope.CanRunScripts())
        CallScriptingMethodInClass(PlatformClass(), method, arguments, nullptr);
}

void InvokeGameCenterPlatformMethod(const char* method, int argument)
{
    // A value type goes into the argument array by address. The parameter it points to stays alive
    // until the call returns.
    void* arguments[] = {&argument};
    InvokeGameCenterPlatformMethod(method, arguments);
}

void InvokeGameCenterPlatformMethod(const char* method, MonoObject* object)
{
    // A reference argument is the object pointer itself, without a further address, unlike the
    // integer overload.
    void* arguments[] = {object};
    InvokeGameCenterPlatformMethod(method, arguments);
}

void InvokeGameCenterPlatformMethod(const char* method, void* record, int index)
{
    // The record is passed as the raw bytes of an unboxed struct, followed by the address of its
    // position in the managed list.
    void* arguments[] = {record, &index};
    InvokeGameCenterPlatformMethod(method, arguments);
}

// Writes a managed record's fields where the runtime put them.
class RecordWriter
{
public:
    // The value is the start of an unboxed struct, either in a RecordBuffer or inside an array
    // element. Its size is not checked here, so it must really hold a klass value.
    RecordWriter(MonoClass* klass, void* value) : m_Class(klass), m_Value(static_cast<std::uint8_t*>(value)) {}

    // A missing text becomes an empty string when emptyForNil is set. Otherwise the field is left
    // alone and stays null, because the memory was zeroed beforehand.
    void String(const char* field, const std::optional<std::string>& text, bool emptyForNil)
    {
        if (text)
            Object(field, reinterpret_cast<MonoObject*>(CreateScriptingStringFromStd(*text)));
        else if (emptyForNil)
            Object(field, reinterpret_cast<MonoObject*>(CreateScriptingStringFromStd(std::string())));
    }
    void Object(const char* field, MonoObject* object)
    {
        // The store goes through the write barrier because the target can be an element of a
        // managed array, where the collector has to learn about the new reference.
        if (std::uint8_t* at = Field(field))
            mono_gc_wbarrier_generic_store(at, object);
    }
    // Copies exactly sizeof(T) bytes, so T must have the width of the managed field. Call sites
    // spell the type out, and flags are written as 32-bit 0 or 1.
    template <class T>
    void Value(const char* field, T value)
    {
        if (std::uint8_t* at = Field(field))
            std::memcpy(at, &value, sizeof(T));
    }

private:
    std::uint8_t* Field(const char* name)
    {
        // The offset counts from the start of the raw value. A name the class does not have gives
        // a negative offset, and the write is then skipped instead of landing on another field.
        const int offset = GetValueTypeFieldOffset(m_Class, name);
        return offset >= 0 ? m_Value + offset : nullptr;
    }
    MonoClass* m_Class;
    std::uint8_t* m_Value;
};

// A zeroed stack buffer the size of a record's value.
struct RecordBuffer
{
    explicit RecordBuffer(MonoClass* klass)
    {
        // Zeroing makes unwritten fields read as null or 0, and keeps stale stack bytes from
        // looking like object references to the collector.
        std::memset(bytes, 0, sizeof(bytes));
        std::uint32_t alignment = 0;
        // A null class gives size 0, which Fits rejects, so callers need no separate null check.
        size = klass != nullptr ? static_cast<std::size_t>(mono_class_value_size(klass, &alignment)) : 0;
    }
    // Must be tested before the buffer is filled. A 128-byte record fits, while one of 129 bytes
    // would run past the array.
    bool Fits() const { return size > 0 && size <= kMaxRecordSize; }
    // The alignment of 16 covers the widest fields the records hold, the 8-byte doubles, 64-bit
    // integers and references.
    alignas(16) std::uint8_t bytes[kMaxRecordSize];
    std::size_t size = 0;
};

// The layer remembers a texture by instance ID and not by pointer, so a texture that has since
// gone can be noticed at lookup. 0 stands for no texture.
int InstanceIDOfWrapper(MonoObject* wrapper)
{
    Texture2D* texture = wrapper != nullptr ? ScriptingObjectToObject<Texture2D>(wrapper) : nullptr;
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

// Makes a new 76 x 76 texture on every call and returns its managed wrapper, or null when the
// texture cannot be created.
MonoObject* CreateDefaultProfileTexture()
{
    Texture2D* texture = CreateTexture2DFromCode(kAfterLoadMadeByCode, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->InitTexture(kDefaultProfileTextureSize, kDefaultProfileTextureSize, kTexFormatARGB32, 0, 1);
    return ToMonoObject(GetOrCreateScriptingWrapper(texture));
}

// The size a PNG says it has; 8 x 8 (the decoder's placeholder) when it says nothing readable.
void ImageSize(const std::vector<std::uint8_t>& image, int& width, int& height)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    width = height = 8;
    // The width and height sit at bytes 16 to 23, right after the "IHDR" tag at byte 12, so 24
    // bytes are the least that can be read. The length test comes first because the two
    // comparisons read into the data.
    if (image.size() < 24 || std::memcmp(image.data(), kSignature, 8) != 0 || std::memcmp(&image[12], "IHDR", 4) != 0)
        return;
    // PNG stores numbers with the highest byte first: the bytes 0, 0, 1, 0 give 256. The casts to
    // unsigned keep a shift by 24 out of the sign bit of an int.
    auto read = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(image[at]) << 24) | (static_cast<std::uint32_t>(image[at + 1]) << 16) |
               (static_cast<std::uint32_t>(image[at + 2]) << 8) | image[at + 3];
    };
    const std::uint32_t w = read(16), h = read(20);
    // The comparison is made on unsigned values, so a huge size from a damaged header is turned
    // away before the cast to int could make it negative. A zero side also keeps 8 x 8.
    if (w >= 1 && h >= 1 && w <= static_cast<std::uint32_t>(Texture2D::kMaxSize) &&
        h <= static_cast<std::uint32_t>(Texture2D::kMaxSize))
    {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }
}

// The kit's image (PNG bytes) decoded into a new texture; bytes the decoder refuses give its
// placeholder. No image at all gives a default profile texture.
MonoObject* CreateTextureFromUIImage(const std::vector<std::uint8_t>* image)
{
    // Null means the kit had no image. An empty vector is a different case: it goes on and gets an
    // 8 x 8 texture.
    if (image == nullptr)
        return CreateDefaultProfileTexture();
    Texture2D* texture = CreateTexture2DFromCode(kAfterLoadMadeByCode, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    int width = 0, height = 0;
    ImageSize(*image, width, height);
    // The texture gets its size from the PNG header before decoding, and decoding is tried only if
    // that storage could be set up.
    if (texture->InitTexture(width, height, kTexFormatARGB32, 0, 1))
        LoadMemoryImageIntoTexture(*texture, image->data(), image->size(), 0, false);
    return ToMonoObject(GetOrCreateScriptingWrapper(texture));
}

// Chooses the texture for a photo answer. An error without bytes gives the default texture, an
// error with bytes still uses them as a cached copy, and no error decodes what came, with the
// default again for a null photo.
MonoObject* TextureFromLoadedPhoto(const std::vector<std::uint8_t>* photo, const GameKitResult& error)
{
    if (error)
    {
        ConsolePrintf("Failed to download image: %s\n", Describe(error));
        if (error->domain == kGameKitErrorDomain && error->code == kGameKitErrorNoPhoto)
            ConsolePrintf("The user probably does not have a profile photo set up\n");
        if (photo == nullptr)
            return CreateDefaultProfileTexture();
        ConsolePrintf("Using cached image\n");
    }
    return CreateTextureFromUIImage(photo);
}

// A missing alias or player ID stays null in the record, while achievement records get empty
// strings.
void FillUserProfile(MonoClass* klass, void* value, const GameKitPlayer& player)
{
    RecordWriter record(klass, value);
    record.String("alias", player.alias, false);
    record.String("playerID", player.playerID, false);
    record.Value<std::int32_t>("isFriend", player.isFriend ? 1 : 0);
    // Before 5.0 ProcessUsers requests no photos, so the record has to carry an image itself. From
    // 5.0 on the image follows in a separate SetUserImage or SetFriendImage call.
    if (!IsSystemVersionAtLeast("5.0"))
        record.Object("image", CreateDefaultProfileTexture());
}

void FillAchievementDescription(MonoClass* klass, void* value, const GameKitAchievementDescription& description)
{
    RecordWriter record(klass, value);
    record.String("identifier", description.identifier, true);
    record.String("title", description.title, true);
    record.String("achievedDescription", description.achievedDescription, true);
    record.String("unachievedDescription", description.unachievedDescription, true);
    record.Value<std::int32_t>("isHidden", description.hidden ? 1 : 0);
    record.Value<std::int32_t>("maximumPoints", description.maximumPoints);
}

void FillAchievement(MonoClass* klass, void* value, const GameKitAchievement& achievement)
{
    RecordWriter record(klass, value);
    record.String("identifier", achievement.identifier, true);
    record.Value<double>("percentComplete", achievement.percentComplete);
    record.Value<std::int32_t>("isCompleted", achievement.completed ? 1 : 0);
    record.Value<std::int32_t>("isHidden", achievement.hidden ? 1 : 0);
    // The managed field is a 32-bit integer, so the kit's double is limited to that range first.
    record.Value<std::int32_t>("lastReportedDate", GameCenterDateSeconds(achievement.lastReportedDate));
}

// Absent texts stay null here. Used both for single records in a RecordBuffer and, through
// NewRecordArray, for whole score lists.
void FillGcScoreData(MonoClass* klass, void* value, const GameKitScore& score)
{
    RecordWriter record(klass, value);
    record.String("category", score.category, false);
    record.Value<std::int64_t>("value", score.value);
    record.Value<std::int32_t>("date", GameCenterDateSeconds(score.date));
    record.String("formattedValue", score.formattedValue, false);
    record.String("playerID", score.playerID, false);
    record.Value<std::int32_t>("rank", score.rank);
}

// Builds a managed array of structs by filling each element in place, so the 128-byte limit of
// RecordBuffer does not apply. A null class gives a null array, and an empty list gives an array
// of length 0.
template <class Item, class Fill>
MonoArray* NewRecordArray(MonoClass* klass, const std::vector<Item>& items, Fill fill)
{
    if (klass == nullptr)
        return nullptr;
    // Uses the calling thread's current domain, so the thread must already be attached to the
    // runtime.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, items.size());
    // The element size is the distance from one struct to the next, and the address of element i
    // is computed from it.
    const std::size_t size = static_cast<std::size_t>(mono_class_array_element_size(klass));
    for (std::size_t i = 0; i < items.size(); ++i)
        fill(klass, mono_array_addr_with_size(array, static_cast<int>(size), i), items[i]);
    return array;
}

// --- Friends and users

void TriggerUsersCallback(bool friends)
{
    if (friends)
        EnqueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    else
        EnqueueGameCenterCallback("TriggerUsersCallbackWrapper");
}

// Hands a loaded list to script in a fixed order: the clear call with the count, the records by
// index, the photos by index as they arrive, and last the trigger. The trigger is queued while the
// others are direct calls, so script finds the list filled when it is told.
void ProcessUsers(const std::vector<GameKitPlayer>& players, bool friends)
{
    const int count = static_cast<int>(players.size());
    InvokeGameCenterPlatformMethod(friends ? "ClearFriends" : "ClearUsers", count);
    const bool photos = IsSystemVersionAtLeast("5.0");
    // One counter per load, so overlapping loads each trigger after their own photos.
    auto arrived = std::make_shared<int>(0);
    MonoClass* klass = SocialClass(&CommonScriptingClasses::gcUserProfileData, "GcUserProfileData");
    for (int i = 0; i < count; ++i)
    {
        RecordBuffer buffer(klass);
        // A record that does not fit is left out, but its photo is still requested below, so the
        // arrival counter can reach the full count.
        if (buffer.Fits())
        {
            FillUserProfile(klass, buffer.bytes, players[i]);
            InvokeGameCenterPlatformMethod(friends ? "SetFriends" : "SetUser", buffer.bytes, i);
        }
        if (!photos)
            continue;
        GetGameKitService().LoadPhoto(
            players[i].playerID, [friends, i, count, arrived](const std::vector<std::uint8_t>* photo, GameKitResult error) {
                // Copied because the body may run after this handler has returned, when the kit's
                // bytes need not exist any more.
                std::optional<std::vector<std::uint8_t>> kept;
                if (photo != nullptr)
                    kept = *photo;
                RunOnMain([friends, i, count, arrived, kept = std::move(kept), error] {
                    int index = i;
                    void* arguments[] = {TextureFromLoadedPhoto(kept ? &*kept : nullptr, error), &index};
                    InvokeGameCenterPlatformMethod(friends ? "SetFriendImage" : "SetUserImage", arguments);
                    // Failed photos count as arrivals too, so one missing picture does not hold
                    // back the result. With 3 users, the third answer queues the trigger, in
                    // whatever order the answers come.
                    if (++*arrived == count)
                    {
                        *arrived = 0;
                        TriggerUsersCallback(friends);
                    }
                });
            });
    }
    // With no users or no photo requests no handler will ever count arrivals, so the trigger has
    // to be queued here.
    if (count == 0 || !photos)
        TriggerUsersCallback(friends);
}

// Shared by friends and plain users; the flag selects which managed methods are called. Without an
// identifier list, as after a failed friends query, the load ends at once with the trigger, so
// script still gets its answer.
void LoadUsers(const std::optional<std::vector<std::string>>& identifiers, bool friends)
{
    if (!identifiers)
    {
        TriggerUsersCallback(friends);
        return;
    }
    GetGameKitService().LoadPlayers(
        *identifiers, [friends](std::optional<std::vector<GameKitPlayer>> players, GameKitResult error) {
            RunOnMain([friends, players = std::move(players), error] {
                // On failure the managed list is not cleared, but the trigger is still queued so
                // that the waiting script continues.
                if (!players || error)
                {
                    ConsolePrintf("Error while loading user list\n");
                    TriggerUsersCallback(friends);
                    return;
                }
                ProcessUsers(*players, friends);
            });
        });
}

// --- Leaderboards

struct GcLeaderboardHandle
{
    // Shared with the handler of a running load, so deleting the handle does not take the
    // leaderboard away from that load.
    std::shared_ptr<GameKitLeaderboard> m_Leaderboard;
    // The managed owner; GameCenterPlatform keeps it referenced for the run and the collector does
    // not move objects.
    MonoObject* m_ScriptingObject = nullptr;
};

MonoClassField* HandleField(MonoObject* self)
{
    // The field is found by name on the object's own class. If there is none, GetHandle gives null
    // and SetHandle does nothing.
    return self != nullptr ? mono_class_get_field_from_name(mono_object_get_class(self), "m_InternalLeaderboard")
                           : nullptr;
}

GcLeaderboardHandle* GetHandle(MonoObject* self)
{
    MonoClassField* field = HandleField(self);
    if (field == nullptr)
        return nullptr;
    GcLeaderboardHandle* handle = nullptr;
    // The managed field holds the native pointer as a plain value, so it must be as wide as a
    // pointer. An object that has not loaded yet gives null.
    mono_field_get_value(self, field, &handle);
    return handle;
}

// Overwrites the pointer without deleting the old handle; GcLeaderboardDispose has to free it
// first.
void SetHandle(MonoObject* self, GcLeaderboardHandle* handle)
{
    if (MonoClassField* field = HandleField(self))
        mono_field_set_value(self, field, &handle);
}

void TransferLeaderboardDetails(const GameKitLeaderboard& leaderboard, MonoObject* managed)
{
    MonoDomain* domain = mono_domain_get();
    // A player without a score on this board is normal: SetLocalScore is then left out and the
    // rest is still transferred.
    if (leaderboard.localPlayerScore)
    {
        MonoClass* klass = SocialClass(&CommonScriptingClasses::gcScoreData, "GcScoreData");
        RecordBuffer buffer(klass);
        if (buffer.Fits())
        {
            FillGcScoreData(klass, buffer.bytes, *leaderboard.localPlayerScore);
            // Methods called by name on an instance take their argument as an object here, so the
            // struct is boxed. Boxing copies the bytes, and the stack buffer may go afterwards.
            CallMethodByNameOnInstance(managed, "SetLocalScore", mono_value_box(domain, klass, buffer.bytes), nullptr);
        }
    }
    else
    {
        ConsolePrintf("No local player score found\n");
    }
    // Copied into a 32-bit local so that the box reads exactly the bytes of an unsigned 32-bit
    // value.
    std::uint32_t maxRange = leaderboard.maxRange;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* uint32Class =
        common != nullptr && common->uInt32 != nullptr ? common->uInt32 : mono_get_uint32_class();
    CallMethodByNameOnInstance(managed, "SetMaxRange", mono_value_box(domain, uint32Class, &maxRange), nullptr);
    CallMethodByNameOnInstance(managed, "SetTitle",
                               reinterpret_cast<MonoObject*>(CreateScriptingStringFromStd(
                                   leaderboard.title ? *leaderboard.title : std::string())),
                               nullptr);
}

// Without a managed object the load is the top-score one.
void LoadLeaderboardScores(std::shared_ptr<GameKitLeaderboard> leaderboard, MonoObject* managed)
{
    // The handler keeps the leaderboard alive until the scores arrive, even if the managed object
    // is disposed or starts another load meanwhile.
    GetGameKitService().LoadScores(leaderboard, [leaderboard, managed](std::optional<std::vector<GameKitScore>> scores,
                                                                       GameKitResult error) {
        RunOnMain([leaderboard, managed, scores = std::move(scores), error] {
            // The body creates arrays, strings and boxes itself, outside the Invoke helpers, so it
            // needs a scope of its own around all of them.
            ScriptingThreadScope scope(s_ScriptingDomain);
            if (!scope.CanRunScripts())
                return;
            MonoClass* klass = SocialClass(&CommonScriptingClasses::gcScoreData, "GcScoreData");
            const std::vector<GameKitScore> none;
            // An error makes the list empty even if the kit sent some scores along. The reference
            // binds to the captured list or to the empty one, so nothing is copied.
            const std::vector<GameKitScore>& list = scores && !error ? *scores : none;
            if (error)
            {
                PlatformLog("Failed to load scores %s\n", Describe(error));
                // A failed top-score load is answered directly with an empty array, while a failed
                // leaderboard load queues a 0 and leaves the scores of the managed object as they
                // were.
                if (managed == nullptr)
                    InvokeGameCenterPlatformMethod("ScoreLoaderCallbackWrapper",
                                                   reinterpret_cast<MonoObject*>(NewRecordArray(klass, list, FillGcScoreData)));
                else
                    EnqueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
                return;
            }
            for (std::size_t i = 0; i < list.size(); ++i)
                PlatformLog("Nr %d: %s - %s - %s\n", static_cast<int>(i), list[i].playerID ? list[i].playerID->c_str() : "(null)",
                            list[i].formattedValue ? list[i].formattedValue->c_str() : "(null)",
                            DateDescription(list[i].date).c_str());
            MonoObject* array = reinterpret_cast<MonoObject*>(NewRecordArray(klass, list, FillGcScoreData));
            if (managed == nullptr)
            {
                InvokeGameCenterPlatformMethod("ScoreLoaderCallbackWrapper", array);
                return;
            }
            // Scores and details are set directly before the success callback is queued, so script
            // reads a complete leaderboard when the callback arrives.
            CallMethodByNameOnInstance(managed, "SetScores", array, nullptr);
            TransferLeaderboardDetails(*leaderboard, managed);
            EnqueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
        });
    });
}

// Each load gets a fresh handle and leaderboard. The old handle is disposed first because the
// managed field has room for one pointer, and overwriting it would lose the old one.
GcLeaderboardHandle* NewHandle(MonoObject* self)
{
    GcLeaderboardDispose(self);
    GcLeaderboardHandle* handle = new GcLeaderboardHandle;
    handle->m_Leaderboard = std::make_shared<GameKitLeaderboard>();
    handle->m_ScriptingObject = self;
    SetHandle(self, handle);
    return handle;
}

// Fills in the query and starts the load. playerIDs is not touched, so a caller that wants certain
// users must set it beforehand.
void HandleLoadScores(GcLeaderboardHandle& handle, const std::string& category, int from, int count, int playerScope,
                      int timeScope)
{
    GameKitLeaderboard& leaderboard = *handle.m_Leaderboard;
    leaderboard.category = category;
    leaderboard.timeScope = timeScope;
    leaderboard.playerScope = playerScope;
    leaderboard.rangeLocation = from;
    leaderboard.rangeLength = count;
    LoadLeaderboardScores(handle.m_Leaderboard, handle.m_ScriptingObject);
}

// --- Screens

// Lives from the call that shows its screen until the screen finishes.
struct ScreenWrapper
{
    std::shared_ptr<GameKitViewController> controller;
};
// Owns the wrappers of the screens being shown. The didFinish handlers rely on it to keep a
// wrapper in place until its screen has ended.
std::vector<std::unique_ptr<ScreenWrapper>> s_LiveScreens;

void ShowScreen(const char* kind)
{
    std::shared_ptr<GameKitViewController> controller = GetGameKitService().MakeViewController(kind);
    if (!controller)
        return;
    auto wrapper = std::make_unique<ScreenWrapper>();
    ScreenWrapper* self = wrapper.get();
    wrapper->controller = controller;
    // Captures a plain pointer and not a shared one, since the controller stores this handler and
    // would otherwise keep itself alive. The pointer is only compared with the list entries, so a
    // second finish call finds nothing and removes nothing.
    controller->didFinish = [self] {
        if (SimulatedViewController* root = GetKeyWindowRootViewController())
            root->DismissModalViewController(true);
        auto found = std::find_if(s_LiveScreens.begin(), s_LiveScreens.end(),
                                  [self](const std::unique_ptr<ScreenWrapper>& w) { return w.get() == self; });
        if (found != s_LiveScreens.end())
        {
            // Released after the erase returns; the kit still holds the controller for this call.
            std::unique_ptr<ScreenWrapper> released = std::move(*found);
            s_LiveScreens.erase(found);
        }
    };
    // The wrapper joins the list before the screen is presented, so a screen that finishes
    // straight away already finds its entry.
    s_LiveScreens.push_back(std::move(wrapper));
    if (SimulatedViewController* root = GetKeyWindowRootViewController())
        root->PresentModalViewController(kind, true);
}
} // namespace

// Converts a kit date to the 32-bit seconds of the managed records, cutting fractions towards
// zero: 1.9 gives 1, -1.9 gives -1, and 3000000000 gives 2147483647.
std::int32_t GameCenterDateSeconds(double seconds)
{
    // Tested first because clamp lets NaN through, and converting NaN to an integer is undefined.
    // Limiting the range before the cast avoids the same problem for large values.
    if (std::isnan(seconds))
        return 0;
    const double low = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    const double high = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::trunc(std::clamp(seconds, low, high)));
}

// Parts are compared as numbers and not as text, so "4.10" counts as at least "4.3".
bool IsSystemVersionAtLeast(const char* version)
{
    return CompareSystemVersions(GetSimulatedDevice().systemVersion.c_str(), version) >= 0;
}

GameCenterState& GetGameCenterState()
{
    // The initialiser runs once, on the first call. Support is decided there for the rest of the
    // run, the warning is logged at most once, and the domain is the one current on the calling
    // thread, so that thread must already be in the scripting domain.
    static GameCenterState state = [] {
        GameCenterState made;
        if (s_ScriptingDomain == nullptr)
            s_ScriptingDomain = mono_domain_get();
        made.m_Supported = IsPlatformClassAvailable("GKLocalPlayer") && IsSystemVersionAtLeast("4.1");
        if (!made.m_Supported)
            ConsolePrintf("Warning, GameCenter is not supported on this device\n");
        return made;
    }();
    return state;
}

// Reports 0 or 1 to AuthenticateCallbackWrapper. An unsupported device or an already signed-in
// player is answered inside this call; otherwise the result is queued after the kit has replied.
void GameCenterState::Authenticate()
{
    if (!m_Supported)
    {
        InvokeGameCenterPlatformMethod("AuthenticateCallbackWrapper", 0);
        return;
    }
    GameKitService& kit = GetGameKitService();
    if (kit.localPlayer.authenticated)
    {
        InvokeGameCenterPlatformMethod("AuthenticateCallbackWrapper", 1);
        return;
    }
    kit.Authenticate([](GameKitResult error) {
        RunOnMain([error] {
            GameCenterState& state = GetGameCenterState();
            GameKitService& service = GetGameKitService();
            // The player's state decides and not the error, so an error reported for a player who
            // is signed in still counts as success.
            if (!service.localPlayer.authenticated)
            {
                ConsolePrintf("Failed to authenticate local user %s\n", Describe(error));
                EnqueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
                return;
            }
            if (!IsSystemVersionAtLeast("5.0"))
            {
                ConsolePrintf("User authenticated\n");
                state.m_UserImage = InstanceIDOfWrapper(CreateDefaultProfileTexture());
                EnqueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
                return;
            }
            ConsolePrintf("User authenticated (>iOS5)\n");
            // From 5.0 on success is reported after the photo answer, so that the user image is in
            // place when script hears of it. The photo's own error changes the image, but the
            // reported result stays 1.
            service.LoadPhoto(std::nullopt, [](const std::vector<std::uint8_t>* photo, GameKitResult photoError) {
                std::optional<std::vector<std::uint8_t>> kept;
                if (photo != nullptr)
                    kept = *photo;
                RunOnMain([kept = std::move(kept), photoError] {
                    GetGameCenterState().m_UserImage =
                        InstanceIDOfWrapper(TextureFromLoadedPhoto(kept ? &*kept : nullptr, photoError));
                    EnqueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
                });
            });
        });
    });
}

bool GameCenterState::IsAuthenticated() const
{
    // On an unsupported device the answer is false without asking the kit.
    return m_Supported && GetGameKitService().localPlayer.authenticated;
}

bool GameCenterState::IsUnderage() const
{
    return m_Supported && GetGameKitService().localPlayer.underage;
}

std::string GameCenterState::GetUserName() const
{
    const auto& alias = GetGameKitService().localPlayer.alias;
    // The support test comes before the alias is read, and an unset alias gives an empty string.
    // Being signed in is not required.
    return m_Supported && alias ? *alias : std::string();
}

std::string GameCenterState::GetUserID() const
{
    const auto& id = GetGameKitService().localPlayer.playerID;
    return m_Supported && id ? *id : std::string();
}

// Returns the stored image while the player is signed in and its wrapper can still be found.
// Otherwise a new default texture is made and its ID stored, so while signed out each call gives a
// new texture.
MonoObject* GameCenterState::GetUserImage()
{
    if (IsAuthenticated() && m_UserImage != 0)
        if (MonoObject* image = GetScriptingWrapperForInstanceID(m_UserImage))
            return image;
    MonoObject* image = CreateDefaultProfileTexture();
    m_UserImage = InstanceIDOfWrapper(image);
    return image;
}

// The first step of a chain: the kit gives identifiers, LoadUsers turns them into players, and
// ProcessUsers passes those to script with their photos. A player who is not signed in gets a 0
// directly.
void GameCenterState::LoadFriends()
{
    if (!IsAuthenticated())
    {
        ConsolePrintf("Must authenticate first\n");
        InvokeGameCenterPlatformMethod("FriendsCallbackWrapper", 0);
        return;
    }
    // The error is not looked at, because a missing identifier list is enough for LoadUsers to end
    // the load.
    GetGameKitService().LoadFriends([](std::optional<std::vector<std::string>> identifiers, GameKitResult) {
        RunOnMain([identifiers = std::move(identifiers)] { LoadUsers(identifiers, true); });
    });
}

void LoadGameCenterUsers(const std::vector<std::string>& identifiers)
{
    LoadUsers(identifiers, false);
}

void LoadGameCenterAchievementDescriptions()
{
    GetGameKitService().LoadAchievementDescriptions(
        [](std::optional<std::vector<GameKitAchievementDescription>> descriptions, GameKitResult error) {
            RunOnMain([descriptions = std::move(descriptions), error] {
                if (error)
                {
                    PlatformLog("Failed to load achievement descriptions %s\n", Describe(error));
                    // Both calls go through the queue, which keeps their order: the descriptions
                    // are cleared before the callback that tells script to read them.
                    EnqueueGameCenterCallback("ClearAchievementDescriptions", 0);
                    EnqueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                    return;
                }
                const std::vector<GameKitAchievementDescription> none;
                const std::vector<GameKitAchievementDescription>& list = descriptions ? *descriptions : none;
                const int count = static_cast<int>(list.size());
                InvokeGameCenterPlatformMethod("ClearAchievementDescriptions", count);
                // With no descriptions the loop below starts no image loads, so the callback has
                // to be queued here.
                if (count == 0)
                {
                    ConsolePrintf("Achievement description loading was successful but none were returned\n");
                    EnqueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                }
                // One counter per load, so overlapping loads each trigger after their own images.
                auto arrived = std::make_shared<int>(0);
                MonoClass* klass =
                    SocialClass(&CommonScriptingClasses::gcAchievementDescriptionData, "GcAchievementDescriptionData");
                for (int i = 0; i < count; ++i)
                {
                    RecordBuffer buffer(klass);
                    if (buffer.Fits())
                    {
                        FillAchievementDescription(klass, buffer.bytes, list[i]);
                        InvokeGameCenterPlatformMethod("SetAchievementDescription", buffer.bytes, i);
                    }
                    // Requested even if the record was left out above, because the callback waits
                    // for exactly count answers.
                    GetGameKitService().LoadDescriptionImage(
                        list[i], [i, count, arrived](const std::vector<std::uint8_t>* image, GameKitResult imageError) {
                            std::optional<std::vector<std::uint8_t>> kept;
                            if (image != nullptr)
                                kept = *image;
                            RunOnMain([i, count, arrived, kept = std::move(kept), imageError] {
                                // Counted before the error is examined, so a failed image moves
                                // the load towards its end as well. An error leaves the image
                                // unset, while a null image without an error gives the default
                                // texture.
                                ++*arrived;
                                if (imageError)
                                    ConsolePrintf("Failed to load achievement image nr %d\n", i);
                                else
                                {
                                    int index = i;
                                    void* arguments[] = {CreateTextureFromUIImage(kept ? &*kept : nullptr), &index};
                                    InvokeGameCenterPlatformMethod("SetAchievementDescriptionImage", arguments);
                                }
                                if (*arrived == count)
                                {
                                    *arrived = 0;
                                    EnqueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                                }
                            });
                        });
                }
            });
        });
}

void LoadGameCenterAchievements()
{
    GetGameKitService().LoadAchievements([](std::optional<std::vector<GameKitAchievement>> achievements,
                                            GameKitResult error) {
        RunOnMain([achievements = std::move(achievements), error] {
            ScriptingThreadScope scope(s_ScriptingDomain);
            if (!scope.CanRunScripts())
                return;
            MonoClass* klass = SocialClass(&CommonScriptingClasses::gcAchievementData, "GcAchievementData");
            std::vector<GameKitAchievement> list;
            // On an error the cache keeps its earlier content, and script receives an empty array.
            if (error)
            {
                PlatformLog("Failed to load achievements %s\n", Describe(error));
            }
            else
            {
                if (achievements)
                    list = *achievements;
                ConsolePrintf("Achievements loaded %d\n", static_cast<int>(list.size()));
                // Replaces any earlier cache with an empty map, so achievements the kit no longer
                // returns disappear. If an identifier occurs twice, the later entry wins.
                s_AchievementCache.emplace();
                for (std::size_t i = 0; i < list.size(); ++i)
                {
                    const std::string id = list[i].identifier.value_or(std::string());
                    PlatformLog("Nr %d: %s - %d - %s\n", static_cast<int>(i), id.c_str(), list[i].completed ? 1 : 0,
                                DateDescription(list[i].lastReportedDate).c_str());
                    (*s_AchievementCache)[id] = list[i];
                }
            }
            InvokeGameCenterPlatformMethod("AchievementCallbackWrapper",
                                           reinterpret_cast<MonoObject*>(NewRecordArray(klass, list, FillAchievement)));
        });
    });
}

// Reports progress only when it goes beyond what the cache knows. The first report has to load the
// cache, so it returns early and is repeated from the load's handler with the same values.
void ReportGameCenterProgress(const std::string& identifier, double progress)
{
    GameKitService& kit = GetGameKitService();
    if (!s_AchievementCache)
    {
        kit.LoadAchievements([identifier, progress](std::optional<std::vector<GameKitAchievement>> achievements,
                                                    GameKitResult error) {
            RunOnMain([identifier, progress, achievements = std::move(achievements), error] {
                // The cache stays without a value after a failed load, so the next report tries to
                // load it again.
                if (error)
                {
                    ConsolePrintf("Failed to populate achievement cache\n");
                    return;
                }
                // Done even when the kit returned no list. The cache then has a value, and the
                // repeated call below goes on to report without starting another load.
                s_AchievementCache.emplace();
                if (achievements)
                    for (const GameKitAchievement& achievement : *achievements)
                    {
                        const std::string id = achievement.identifier.value_or(std::string());
                        ConsolePrintf("Adding to cache %s - %f\n", id.c_str(), achievement.percentComplete);
                        (*s_AchievementCache)[id] = achievement;
                    }
                ReportGameCenterProgress(identifier, progress);
            });
        });
        return;
    }
    ConsolePrintf("Looking for %s, cache count is %d\n", identifier.c_str(), static_cast<int>(s_AchievementCache->size()));
    auto found = s_AchievementCache->find(identifier);
    if (found != s_AchievementCache->end())
    {
        GameKitAchievement& cached = found->second;
        // With 50 in the cache, a report of 50 or 40 is answered with 0 and one of 60 goes on.
        // Writing the test as a negated greater-than also stops NaN, and an achievement at 100 is
        // finished whatever is reported.
        if (cached.percentComplete >= 100.0 || !(progress > cached.percentComplete))
        {
            ConsolePrintf("Already reported %s\n", identifier.c_str());
            EnqueueGameCenterCallback("ProgressCallbackWrapper", 0);
            return;
        }
        // Raised before the kit answers, so a repeated report of the same value in the meantime
        // counts as already reported.
        cached.percentComplete = progress;
    }
    else
    {
        GameKitAchievement created;
        created.identifier = identifier;
        created.percentComplete = progress;
        // The banner setting is applied from 5.0 on, and just to achievements created here; those
        // loaded from the kit keep their own.
        if (IsSystemVersionAtLeast("5.0"))
            created.showsCompletionBanner = s_ShowsCompletionBanner;
        found = s_AchievementCache->emplace(identifier, created).first;
    }
    ConsolePrintf("Reporting achievement %s, with %f\n", identifier.c_str(), found->second.percentComplete);
    kit.ReportAchievement(found->second, [](GameKitResult error) {
        RunOnMain([error] { EnqueueGameCenterCallback("ProgressCallbackWrapper", error ? 0 : 1); });
    });
}

void ReportGameCenterScore(std::int64_t score, const std::string& category)
{
    GetGameKitService().ReportScore(category, score, [](GameKitResult error) {
        RunOnMain([error] { EnqueueGameCenterCallback("ScoreCallbackWrapper", error ? 0 : 1); });
    });
}

// Asks for a single score, the one at position 1. The null managed object makes
// LoadLeaderboardScores send the result to ScoreLoaderCallbackWrapper and not to a leaderboard
// object.
void LoadGameCenterTopScore(const std::string& category)
{
    auto leaderboard = std::make_shared<GameKitLeaderboard>();
    leaderboard->category = category;
    leaderboard->timeScope = 2;
    leaderboard->rangeLocation = 1;
    leaderboard->rangeLength = 1;
    LoadLeaderboardScores(leaderboard, nullptr);
}

void ResetGameCenterAchievements()
{
    GetGameKitService().ResetAchievements([](GameKitResult error) {
        RunOnMain([error] { EnqueueGameCenterCallback("TriggerResetAchievementCallback", error ? 0 : 1); });
    });
}

void SetShowsAchievementCompletionBanner(bool value)
{
    s_ShowsCompletionBanner = value;
}

void ShowGameCenterAchievementsUI()
{
    ShowScreen("GKAchievementViewController");
}

void ShowGameCenterLeaderboardUI()
{
    ShowScreen("GKLeaderboardViewController");
}

void GcLeaderboardLoadScores(MonoObject* self, const std::string& category, int from, int count, int playerScope,
                             int timeScope)
{
    if (self == nullptr)
        return;
    HandleLoadScores(*NewHandle(self), category, from, count, playerScope, timeScope);
}

void GcLeaderboardLoadScoresWithUsers(MonoObject* self, const std::string& category, int timeScope,
                                      const std::vector<std::string>& identifiers)
{
    if (self == nullptr)
        return;
    GcLeaderboardHandle* handle = NewHandle(self);
    // Must be set before HandleLoadScores, which starts the load. The range is fixed for this kind
    // of query: 10 scores from position 1.
    handle->m_Leaderboard->playerIDs = identifiers;
    HandleLoadScores(*handle, category, 1, 10, 0, timeScope);
}

// Describes the most recent load of this object, since each load replaces the handle. Without a
// handle, before the first load or after disposal, the answer is false.
bool GcLeaderboardLoading(MonoObject* self)
{
    GcLeaderboardHandle* handle = GetHandle(self);
    return handle != nullptr && handle->m_Leaderboard && handle->m_Leaderboard->loading;
}

void GcLeaderboardDispose(MonoObject* self)
{
    if (self == nullptr)
        return;
    // Deleting a null handle does nothing, and clearing the field afterwards makes a second
    // disposal harmless. A load still running keeps its leaderboard through its own shared
    // pointer.
    delete GetHandle(self);
    SetHandle(self, nullptr);
}

// The lock is held just for the append, so other threads may queue results while the main loop is
// taking one out.
void EnqueueGameCenterCallback(const char* method, int argument)
{
    MutexLock lock(s_GameCenterCallbackMutex);
    s_GameCenterCallbackQueue.push_back({method, argument});
}

// Delivers at most one result per call, so three queued results need three passes of the player
// loop. Results queued by the script code being called wait for a later pass.
void ProcessGameCenterCallbackQueue()
{
    GameCenterCallback record{nullptr, kGameCenterNoArgument};
    {
        // The record leaves the queue before the call: a handler that queues meanwhile never
        // waits for script code.
        MutexLock lock(s_GameCenterCallbackMutex);
        if (s_GameCenterCallbackQueue.empty())
            return;
        record = s_GameCenterCallbackQueue.front();
        s_GameCenterCallbackQueue.pop_front();
    }
    if (record.method == nullptr)
        return;
    // The marker value cannot be sent as a real argument. The cast picks the argument-array
    // overload, as a bare nullptr would fit the MonoObject overload equally well.
    if (record.argument == kGameCenterNoArgument)
        InvokeGameCenterPlatformMethod(record.method, static_cast<void**>(nullptr));
    else
        InvokeGameCenterPlatformMethod(record.method, record.argument);
}

std::size_t GetGameCenterCallbackQueueLength()
{
    MutexLock lock(s_GameCenterCallbackMutex);
    return s_GameCenterCallbackQueue.size();
}

void InstallGameCenterLoopHook()
{
    // Reads the current hooks, changes one and writes them all back, so hooks set by other systems
    // stay in place. Until this has run, the player loop does not deliver queued results.
    PlayerLoopHooks hooks = GetPlayerLoopHooks();
    hooks.gameCenterDispatchQueuedResult = &ProcessGameCenterCallbackQueue;
    SetPlayerLoopHooks(hooks);
}

/*
 * Checks the store for received notifications and for the outcome of remote registration. Platform
 * objects are copied in when they are queued and are read back by index as separate records that
 * the caller owns, while the registration part keeps a device token and an error text. All of this
 * is global state behind free functions, so the fixture resets it both before and after each case.
 */
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ReceivedNotificationQueues : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // Three calls are needed because each resets only its own part: clearing the local queue
        // leaves the remote one as it was.
        ClearLocalNotifications();
        ClearRemoteNotifications();
        ResetRemoteNotificationRegistration();
    }
};

// Takes the entries by value so that their contents can be moved out. They are set in list order,
// and the payload test relies on that order when it compares the keys.
PlatformValue Dictionary(std::vector<PlatformDictionaryEntry> entries)
{
    PlatformValue dictionary = PlatformValue::Dictionary();
    for (PlatformDictionaryEntry& entry : entries)
        dictionary.Set(entry.key, std::move(entry.value));
    return dictionary;
}
} // namespace

TEST_F(ReceivedNotificationQueues, CopiesOutliveTheQueueAndEachQueueClearsAlone)
{
    PlatformLocalNotification wake;
    wake.alertBody = "wake";
    wake.applicationIconBadgeNumber = 3;
    wake.userInfo = Dictionary({{"level", PlatformValue::Integer(4, 'i')}});
    QueueLocalNotification(wake);
    // The queue holds a copy: changing the platform object afterwards changes nothing queued.
    wake.alertBody = "changed";
    QueueLocalNotification(wake);
    // Here the alert is a plain string, the short form of the dictionary with a body that the
    // payload test uses. Both end up in alertBody.
    QueueRemoteNotification(Dictionary({{"aps", Dictionary({{"alert", PlatformValue::String("hello")}})}}));
    EXPECT_EQ(GetLocalNotificationCount(), 2);
    EXPECT_EQ(GetRemoteNotificationCount(), 1);

    std::unique_ptr<LocalNotificationRecord> first = CopyLocalNotification(0);
    std::unique_ptr<RemoteNotificationRecord> remote = CopyRemoteNotification(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(remote, nullptr);
    // With two entries queued, 0 and 1 are the valid indexes. The count itself and a negative
    // index give null, not the nearest entry.
    EXPECT_EQ(CopyLocalNotification(2), nullptr);
    EXPECT_EQ(CopyLocalNotification(-1), nullptr);
    EXPECT_EQ(CopyRemoteNotification(1), nullptr);
    // Reading removes nothing.
    EXPECT_EQ(GetLocalNotificationCount(), 2);

    // The records copied above are read again after their queue is cleared, which would fail if
    // they still referred to its storage.
    ClearLocalNotifications();
    EXPECT_EQ(GetLocalNotificationCount(), 0);
    EXPECT_EQ(GetRemoteNotificationCount(), 1);
    EXPECT_EQ(first->notification.alertBody, "wake");
    EXPECT_EQ(first->notification.applicationIconBadgeNumber, 3);
    ASSERT_NE(first->notification.userInfo.Find("level"), nullptr);
    EXPECT_EQ(first->notification.userInfo.Find("level")->GetIntegerValue(), 4);

    ClearRemoteNotifications();
    EXPECT_EQ(GetRemoteNotificationCount(), 0);
    EXPECT_EQ(remote->alertBody, "hello");
    EXPECT_EQ(CopyRemoteNotification(0), nullptr);
}

TEST_F(ReceivedNotificationQueues, RemotePayloadsAreReadFromTheirApsEntry)
{
    struct Case
    {
        const char* what;
        PlatformValue payload;
        std::string alertBody;
        int hasAction;
        int badge;
        std::string sound;
        // The payload's keys in their original order, without aps.
        std::vector<std::string> userInfoKeys;
    };
    PlatformValue full = Dictionary({
        {"show", PlatformValue::String("castle")},
        {"aps", Dictionary({{"alert", Dictionary({{"body", PlatformValue::String("Attack!")},
                                                  {"show-view", PlatformValue::Boolean(false)}})},
                            {"badge", PlatformValue::Integer(5, 'i')},
                            {"sound", PlatformValue::String("horn.caf")}})},
        {"gold", PlatformValue::Integer(100)},
    });
    // The full row sets show-view to false and so expects hasAction 0; where show-view or the
    // whole aps dictionary is absent, the default is 1, and the badge defaults to 0. An aps entry
    // of the wrong kind is not used, but it is still left out of the user info.
    const Case cases[] = {
        {"full", full, "Attack!", 0, 5, "horn.caf", {"show", "gold"}},
        {"alert dictionary without show-view",
         Dictionary({{"aps", Dictionary({{"alert", Dictionary({{"body", PlatformValue::String("Hi")}})}})}}), "Hi", 1,
         0, "", {}},
        {"no aps", Dictionary({{"gold", PlatformValue::Integer(1)}}), "", 1, 0, "", {"gold"}},
        {"aps of the wrong kind", Dictionary({{"aps", PlatformValue::String("x")}}), "", 1, 0, "", {}},
        {"empty", PlatformValue::Dictionary(), "", 1, 0, "", {}},
    };
    for (const Case& c : cases)
    {
        // Built straight from the payload, so this case tests the parsing without the queue.
        const RemoteNotificationRecord record(c.payload);
        EXPECT_EQ(record.alertBody, c.alertBody) << c.what;
        EXPECT_EQ(record.hasAction, c.hasAction) << c.what;
        EXPECT_EQ(record.applicationIconBadgeNumber, c.badge) << c.what;
        EXPECT_EQ(record.soundName, c.sound) << c.what;
        std::vector<std::string> keys;
        for (const PlatformDictionaryEntry& entry : record.userInfo.GetEntries())
            keys.push_back(entry.key);
        EXPECT_EQ(keys, c.userInfoKeys) << c.what;
        // When nothing but aps was in the payload, the user info is no value at all, not a
        // dictionary without entries.
        EXPECT_EQ(record.userInfo.IsNone(), c.userInfoKeys.empty()) << c.what;
    }
}

TEST_F(ReceivedNotificationQueues, RegistrationKeepsTheTokenOrTheErrorText)
{
    // A null pointer means that no token has arrived. A token of zero bytes still counts as one,
    // as the check further down shows, so callers must test the pointer and not the size.
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), nullptr);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "");

    std::vector<uint8_t> token = {0xde, 0xad, 0x00, 0x01};
    SetRemoteNotificationDeviceToken(token);
    // Changes the caller's vector after the call; the stored token must keep its first byte, 0xde.
    token[0] = 0;
    ASSERT_NE(GetRemoteNotificationDeviceToken(), nullptr);
    EXPECT_EQ(*GetRemoteNotificationDeviceToken(), (std::vector<uint8_t>{0xde, 0xad, 0x00, 0x01}));
    SetRemoteNotificationDeviceToken({});
    ASSERT_NE(GetRemoteNotificationDeviceToken(), nullptr);
    EXPECT_TRUE(GetRemoteNotificationDeviceToken()->empty());

    SetRemoteNotificationError(PlatformError{"no network"});
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "no network");
    // A missing or empty description must still read as a failure.
    SetRemoteNotificationError(PlatformError{});
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");
    SetRemoteNotificationError(PlatformError{std::string()});
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");

    // One reset drops the token and the error together.
    ResetRemoteNotificationRegistration();
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), nullptr);
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "");
}

/*
 * Compares what C# probe scripts report about notifications, as plain text, with the text expected
 * from the engine's bindings. A compiled probe class exercises the managed API, while C++ either
 * puts platform values straight into the received queues or lets the simulated application's
 * service deliver them through a delegate that forwards to the same queues. The queues, the shared
 * application, the device record and the class availability are process-wide, so tests that touch
 * them run in a fresh process. Each such test sets process-wide conditions first, then builds the
 * world, checks that the probe is ready, and only then calls scenarios. Later steps often depend
 * on what earlier ones left scheduled, received or registered.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ExportGenerated/NotificationBindings.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/SocialTestSupport.h"

// The managed notification classes over the bindings, the received lists and the application's
// notification service, on a simulated application with a virtual clock whose delegate forwards
// what arrives as the player's does.
namespace
{
// Scenarios return text so that C++ can compare values together with their managed types. Text
// tells null from an empty string, and Describe sorts dictionary keys because a Hashtable promises
// no enumeration order. Numbers are formatted with the invariant culture, so 2.5 never turns into
// 2,5 under the host's locale. The static s_Kept carries the notification built in RoundTrip over
// to ScheduleKept, so RoundTrip has to run first. The 1000 in Schedule and Cancel must equal the
// value of the C++ clock, or "secondsAhead" stops meaning seconds from now.
constexpr char kNotifProbeSource[] = R"cs(
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

public static class NotifProbe
{
    static LocalNotification s_Kept;

    static string Text(string text) { return text == null ? "<null>" : "'" + text + "'"; }

    // A value with its class, entries of a dictionary sorted by key.
    static string Describe(object value)
    {
        if (value == null)
            return "null";
        IDictionary dictionary = value as IDictionary;
        if (dictionary != null)
        {
            List<string> keys = new List<string>();
            foreach (object key in dictionary.Keys)
                keys.Add((string)key);
            keys.Sort(StringComparer.Ordinal);
            string text = value.GetType().Name + "{";
            for (int i = 0; i < keys.Count; ++i)
                text += (i > 0 ? ", " : "") + keys[i] + ": " + Describe(dictionary[keys[i]]);
            return text + "}";
        }
        IList list = value as IList;
        if (list != null && !(value is string))
        {
            string text = value.GetType().Name + "[";
            for (int i = 0; i < list.Count; ++i)
                text += (i > 0 ? ", " : "") + Describe(list[i]);
            return text + "]";
        }
        if (value is DateTime)
        {
            DateTime date = (DateTime)value;
            return "DateTime(" + date.Ticks + ", " + date.Kind + ")";
        }
        if (value is string)
            return "'" + value + "'";
        return value.GetType().Name + "(" + Convert.ToString(value, CultureInfo.InvariantCulture) + ")";
    }

    static string Raises(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }

    public static string Remote(int index)
    {
        RemoteNotification n = NotificationServices.GetRemoteNotification(index);
        return Text(n.alertBody) + " " + n.hasAction + " " + n.applicationIconBadgeNumber + " " + Text(n.soundName) + " " +
               Describe(n.userInfo);
    }

    public static string ReceivedUserInfo(int index)
    {
        return Describe(NotificationServices.GetLocalNotification(index).userInfo);
    }

    public static string ReceivedCalendar(int index)
    {
        return NotificationServices.GetLocalNotification(index).repeatCalendar.ToString();
    }

    public static string RoundTrip()
    {
        LocalNotification n = new LocalNotification();
        Hashtable info = new Hashtable();
        info["bytes"] = new byte[] { 1, 2 };
        ArrayList byteList = new ArrayList();
        byteList.Add((byte)3);
        info["byteList"] = byteList;
        info["empty"] = new ArrayList();
        info["generic"] = new List<int> { 4, 5 };
        Dictionary<string, object> nested = new Dictionary<string, object>();
        nested["flag"] = true;
        nested["skipped"] = null;
        nested["single"] = 1.5f;
        info["nested"] = nested;
        info["big"] = (1L << 40) + 3;
        info["double"] = 0.25;
        info["nothing"] = null;
        info["mixed"] = new ArrayList { "a", null, 7 };
        info["date"] = new DateTime(2020, 1, 2, 3, 4, 5, DateTimeKind.Utc).AddTicks(1234567);
        n.userInfo = info;
        s_Kept = n;
        return Describe(n.userInfo);
    }

    public static void ScheduleKept() { NotificationServices.ScheduleLocalNotification(s_Kept); }

    public static string BadUserInfo()
    {
        LocalNotification n = new LocalNotification();
        Hashtable first = new Hashtable();
        first["a"] = 1;
        n.userInfo = first;
        Hashtable notBytes = new Hashtable();
        notBytes["list"] = new ArrayList { (byte)1, 2 };
        Hashtable badKey = new Hashtable();
        badKey[5] = "five";
        Hashtable badValue = new Hashtable();
        badValue["v"] = new Version(1, 2);
        string result = Raises(delegate { n.userInfo = notBytes; }) + "\n" + Raises(delegate { n.userInfo = badKey; }) + "\n" +
                        Raises(delegate { n.userInfo = badValue; }) + "\n" + Describe(n.userInfo);
        n.userInfo = null;
        return result + "\n" + Describe(n.userInfo);
    }

    // A difference of at most one tick reads 0: the resolution of the platform's seconds.
    static string Ticks(long difference) { return Math.Abs(difference) <= 1 ? "0" : difference.ToString(); }

    public static string Dates()
    {
        LocalNotification n = new LocalNotification();
        DateTime fresh = n.fireDate;
        string text = fresh.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture) + " " + fresh.Kind;
        DateTime instant = DateTime.Now.AddHours(1);
        n.fireDate = instant;
        DateTime back = n.fireDate;
        // Read back as the UTC wall clock, kind unspecified.
        text += "\n" + Ticks(back.Ticks - instant.ToUniversalTime().Ticks) + " " + back.Kind;
        n.fireDate = n.fireDate;
        text += "\n" + Ticks(n.fireDate.Ticks - back.Ticks);
        DateTime utc = new DateTime(2030, 5, 6, 7, 8, 9, DateTimeKind.Utc);
        n.fireDate = utc;
        text += "\n" + Ticks(n.fireDate.Ticks - utc.Ticks);
        // The local offset the run saw, in hours.
        text += "\n" + Math.Round((DateTime.Now - DateTime.UtcNow).TotalHours);
        // Fire dates and user-info dates come back within a tick, whatever their ticks (the
        // platform keeps seconds in a double, whose step near 2026 is about 1.2 ticks).
        int lostFire = 0, lostInfo = 0;
        DateTime start = new DateTime(2026, 12, 16, 22, 0, 0, DateTimeKind.Utc);
        for (int i = 0; i < 2000; ++i)
        {
            DateTime t = start.AddTicks(i * 7919L + 13);
            n.fireDate = t;
            if (Math.Abs(n.fireDate.Ticks - t.Ticks) > 1)
                ++lostFire;
            Hashtable info = new Hashtable();
            info["d"] = t;
            n.userInfo = info;
            if (Math.Abs(((DateTime)n.userInfo["d"]).Ticks - t.Ticks) > 1)
                ++lostInfo;
        }
        text += "\nlost " + lostFire + " " + lostInfo;
        return text;
    }

    public static string Calendars()
    {
        LocalNotification n = new LocalNotification();
        string text = n.repeatCalendar.ToString();
        n.repeatCalendar = CalendarIdentifier.JapaneseCalendar;
        text += " " + n.repeatCalendar;
        n.repeatCalendar = (CalendarIdentifier)11;
        text += " " + n.repeatCalendar;
        n.repeatCalendar = (CalendarIdentifier)(-1);
        text += " " + n.repeatCalendar;
        n.repeatCalendar = CalendarIdentifier.PersianCalendar;
        text += " " + n.repeatCalendar;
        return text;
    }

    public static string Properties()
    {
        LocalNotification n = new LocalNotification();
        string text = Text(n.alertBody) + " " + n.hasAction + " " + n.applicationIconBadgeNumber + " " + Text(n.soundName) + " " +
                      Text(n.timeZone) + " " + n.repeatInterval + " " + Describe(n.userInfo) + " " + Text(LocalNotification.defaultSoundName);
        n.alertBody = "Body";
        n.alertAction = "Act";
        n.alertLaunchImage = "Launch.png";
        n.soundName = "beep.caf";
        n.hasAction = false;
        n.applicationIconBadgeNumber = 4;
        n.timeZone = "Asia/Tokyo";
        n.repeatInterval = CalendarUnit.Day;
        text += "\n" + Text(n.alertBody) + " " + Text(n.alertAction) + " " + Text(n.alertLaunchImage) + " " + Text(n.soundName) +
                " " + n.hasAction + " " + n.applicationIconBadgeNumber + " " + Text(n.timeZone) + " " + n.repeatInterval;
        n.timeZone = "No/Such_Zone";
        n.alertBody = null;
        text += "\n" + Text(n.timeZone) + " " + Text(n.alertBody);
        return text;
    }

    public static string Indices()
    {
        return Raises(delegate { NotificationServices.GetLocalNotification(NotificationServices.localNotificationCount); }) + "\n" +
               Raises(delegate { NotificationServices.GetLocalNotification(-1); }) + "\n" +
               Raises(delegate { NotificationServices.GetRemoteNotification(NotificationServices.remoteNotificationCount); }) + "\n" +
               Raises(delegate { NotificationServices.GetRemoteNotification(-1); }) + "\n" +
               Raises(delegate { NotificationServices.ScheduleLocalNotification(null); }) + "\n" +
               Raises(delegate { NotificationServices.CancelLocalNotification(null); });
    }

    public static string Schedule(string body, double secondsAhead, int badge)
    {
        LocalNotification n = new LocalNotification();
        n.alertBody = body;
        n.applicationIconBadgeNumber = badge;
        n.fireDate = new DateTime(2001, 1, 1).AddSeconds(1000 + secondsAhead);
        NotificationServices.ScheduleLocalNotification(n);
        return Scheduled();
    }

    public static string Scheduled()
    {
        string text = "scheduled";
        foreach (LocalNotification n in NotificationServices.scheduledLocalNotifications)
            text += " " + n.alertBody + "@" + n.fireDate.ToString("HH:mm:ss", CultureInfo.InvariantCulture);
        return text;
    }

    // Changing a copy changes nothing scheduled.
    public static string ChangeCopy()
    {
        LocalNotification copy = NotificationServices.scheduledLocalNotifications[0];
        copy.alertBody = "changed";
        return Scheduled();
    }

    public static void Cancel(string body, double secondsAhead, int badge)
    {
        LocalNotification n = new LocalNotification();
        n.alertBody = body;
        n.applicationIconBadgeNumber = badge;
        n.fireDate = new DateTime(2001, 1, 1).AddSeconds(1000 + secondsAhead);
        NotificationServices.CancelLocalNotification(n);
    }

    public static void CancelAll() { NotificationServices.CancelAllLocalNotifications(); }

    public static void PresentNow(string body)
    {
        LocalNotification n = new LocalNotification();
        n.alertBody = body;
        NotificationServices.PresentLocalNotificationNow(n);
    }

    public static string Received()
    {
        string text = "received " + NotificationServices.localNotificationCount;
        foreach (LocalNotification n in NotificationServices.localNotifications)
            text += " " + n.alertBody + "#" + n.applicationIconBadgeNumber;
        return text;
    }

    public static void Register() { NotificationServices.RegisterForRemoteNotificationTypes(RemoteNotificationType.Alert | RemoteNotificationType.Badge); }
    public static void Unregister() { NotificationServices.UnregisterForRemoteNotifications(); }

    public static string Registration()
    {
        byte[] token = NotificationServices.deviceToken;
        string text = token == null ? "token null" : "token " + BitConverter.ToString(token);
        return text + ", error " + Text(NotificationServices.registrationError) + ", enabled " +
               NotificationServices.enabledRemoteNotificationTypes;
    }
}
)cs";

// The only route from the simulated service to what scripts read: without these overrides a fired
// notification or a registration answer would not reach the received lists or the registration
// properties.
class ForwardingDelegate : public ApplicationDelegate
{
public:
    // The launch options are ignored, so a notification carried in them would not be queued; tests
    // deliver notifications after launch instead.
    bool DidFinishLaunching(const ApplicationLaunchOptions&) override { return true; }
    // Reached when a scheduled notification comes due. Tests that only need a received
    // notification with particular fields call QueueLocalNotification themselves and skip the
    // service.
    void DidReceiveLocalNotification(const PlatformLocalNotification& n) override { QueueLocalNotification(n); }
    void DidReceiveRemoteNotification(const PlatformValue& payload) override { QueueRemoteNotification(payload); }
    // The bytes go on unchanged and in order: a token of 0xAB, 0x01 is read by the script as a
    // byte array and printed as AB-01.
    void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& token) override
    {
        SetRemoteNotificationDeviceToken(token);
    }
    // The script sees only text for the error. A default-constructed PlatformError is a valid
    // input here and reads as 'unknown error'.
    void DidFailToRegisterForRemoteNotifications(const PlatformError& error) override
    {
        SetRemoteNotificationError(error);
    }
};

// Fresh process only. The service's clock stands still at 1000 s past 2001-01-01.
struct NotificationWorld
{
    // The probe is compiled from the source above under the class name NotifProbe, which must
    // match the class in the script. A failure shows through probe.Ready(), so tests assert that
    // before they call anything.
    NotificationWorld() : probe("NotifProbe", kNotifProbeSource)
    {
        // Launch receives only a class name, so the factory has to be registered under that same
        // name beforehand. The factory hands ownership of a new delegate to its caller.
        RegisterApplicationDelegateClass("NotificationTestDelegate",
                                         [] { return std::unique_ptr<ApplicationDelegate>(new ForwardingDelegate()); });
        // The application is made the shared one before it launches, so code that runs during
        // launch or later and asks for the shared application finds this one.
        SetSharedApplication(&application);
        application.Launch("NotificationTestDelegate");
        // Fire dates are measured against this fixed value while the run loop keeps its own moving
        // time. A notification for second 1005 is therefore 5 seconds ahead whenever it is
        // scheduled, even after earlier waits have moved the run loop on. It must be set before
        // the first notification is scheduled.
        Service().clock = [] { return 1000.0; };
    }
    // A destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the application still exists and never points at a dead object.
    ~NotificationWorld() { SetSharedApplication(nullptr); }

    // Returns the live service by reference, so tests can change its clock, token or error in the
    // middle of a scenario and see the effect on the next answer.
    SimulatedNotificationService& Service() { return application.GetNotificationService(); }
    // The text is copied into a new managed string of the current domain, so the C string need not
    // outlive the call.
    MonoString* Text(const char* text) { return mono_string_new(mono_domain_get(), text); }
    // For scenarios without parameters. It also serves the void ones, such as Register or
    // CancelAll, whose result the tests ignore.
    std::string Run(const char* scenario) { return probe.Run(scenario); }
    // Arguments follow the Mono invoke convention: a value type is passed as the address of its
    // value, so the address of the local index is enough for the duration of the call. The index
    // counts from 0 in the order of queueing.
    std::string Remote(int index) { return probe.Call("Remote(int)", {&index}).String(); }
    // Returns the list of scheduled notifications after the addition, so one call both acts and
    // checks. With ahead 5 the fire date is 1005 seconds past midnight, which is 16 minutes 45
    // seconds and prints as first@00:16:45.
    std::string Schedule(const char* body, double ahead, int badge)
    {
        // The string is a reference type and goes in as the object pointer itself, while the
        // double and the int go in by address. Mixing the two forms up would make the runtime read
        // a wrong address.
        return probe.Call("Schedule(string,double,int)", {Text(body), &ahead, &badge}).String();
    }
    // The script builds a new notification rather than reusing the scheduled one, so the cancel
    // can only work if notifications are matched by their contents. Body, seconds and badge must
    // all repeat the values given to Schedule.
    void Cancel(const char* body, double ahead, int badge)
    {
        probe.Call("Cancel(string,double,int)", {Text(body), &ahead, &badge});
    }
    // Runs the run loop until its clock has gone on by the seconds.
    void Wait(double seconds) { application.GetRunLoop().RunUntil(application.GetRunLoop().GetTime() + seconds); }

    // Declared before the probe, so it is constructed first and destroyed last; the probe never
    // outlives the application its scripts call into.
    SimulatedApplication application;
    SocialWorld probe;
};

// Builds dictionaries in nested form, so a payload can be written in the shape it has on the
// platform. An empty list gives an empty dictionary.
PlatformValue Payload(std::initializer_list<std::pair<const char*, PlatformValue>> entries)
{
    PlatformValue dictionary = PlatformValue::Dictionary();
    for (const auto& [key, value] : entries)
        dictionary.Set(key, value);
    return dictionary;
}
} // namespace

// Checks the tables in both directions: an extern without a registered function would fail when a
// script calls it, and a registered name without an extern is dead or misspelled. Set equality
// catches either case.
TEST(NotificationBindingTable, RegistersEveryExternOfTheThreeClasses)
{
    // A runtime that reports an error ends the test here, as comparing names would then say
    // nothing about the tables.
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    std::set<std::string> registered = RegisteredInternalCallNames(GetLocalNotificationInternalCalls());
    // The set alone would hide a name registered by two tables, so the result of each insert is
    // checked: false means that the name was already there.
    for (const auto& calls : {GetRemoteNotificationInternalCalls(), GetNotificationServicesInternalCalls()})
        for (const std::string& name : RegisteredInternalCallNames(calls))
            EXPECT_TRUE(registered.insert(name).second) << name;
    EXPECT_EQ(registered, ExternMembersOf({"LocalNotification", "RemoteNotification", "NotificationServices"}));
}

// Covers which parts of a payload are used and which fall back. A missing "show-view" counts as
// true, and only an explicit false turns hasAction off. The alert may be a plain string or a
// dictionary with a body. A value of the wrong kind reads as if it were absent: the badge '9'
// given as a string yields 0. The "aps" entry never shows up in userInfo, even when it is not a
// dictionary, while its neighbours stay.
TEST(Notifications, RemotePayloadsAsScriptsReadThem)
{
    // The expected texts are looked up by queue position, which works only if nothing was queued
    // before; a fresh process guarantees an empty list.
    EXPECT_IN_FRESH_PROCESS({
        NotificationWorld world;
        ASSERT_TRUE(world.probe.Ready());
        const PlatformValue alertWithoutShowView = Payload(
            {{"aps", Payload({{"alert", Payload({{"body", PlatformValue::String("Hi")}})},
                              {"badge", PlatformValue::Integer(2, 'i')}, {"sound", PlatformValue::String("ding")}})}});
        const PlatformValue noAps = Payload({{"x", PlatformValue::String("y")}, {"n", PlatformValue::Integer(1, 'i')}});
        const PlatformValue onlyAps = Payload({{"aps", Payload({{"alert", PlatformValue::String("Text")}})}});
        const PlatformValue wrongKinds = Payload({{"aps", PlatformValue::String("not a dictionary")}});
        const PlatformValue wrongInside =
            Payload({{"aps", Payload({{"alert", PlatformValue::Integer(5, 'i')}, {"badge", PlatformValue::String("9")},
                                      {"sound", PlatformValue::Integer(1, 'i')}})},
                     {"k", PlatformValue::Boolean(true)}});
        const PlatformValue hidden = Payload(
            {{"aps", Payload({{"alert", Payload({{"body", PlatformValue::String("B")},
                                                 {"show-view", PlatformValue::Boolean(false)}})}})}});
        for (const PlatformValue* payload : {&alertWithoutShowView, &noAps, &onlyAps, &wrongKinds, &wrongInside, &hidden})
            QueueRemoteNotification(*payload);
        const char* expected[] = {
            "'Hi' True 2 'ding' Hashtable{}",
            "'' True 0 '' Hashtable{n: Int32(1), x: 'y'}",
            "'Text' True 0 '' Hashtable{}",
            "'' True 0 '' Hashtable{}",
            "'' True 0 '' Hashtable{k: Boolean(True)}",
            "'B' False 0 '' Hashtable{}",
        };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(world.Remote(i), expected[i]) << i;
    });
}

// Follows user information through both conversions. A number's type code picks the managed type:
// 'c' gives Boolean, 'i' Int32, 'q' Int64, 'f' Single and 'd' Double, while 's' is dropped both
// from a dictionary and from a list. A platform date of 1.5 becomes 631139040000000000 + 15000000
// ticks, the start of 2001 plus one and a half seconds. Going the other way, nulls are left out,
// so the mixed list of 'a', null and 7 comes back with two elements.
TEST(Notifications, UserInformationBothWays)
{
    // Byte arrays and lists holding only bytes come back as ArrayLists of Byte, yet an empty list
    // stays an array because it has no element to mark it as bytes. A list that starts with a byte
    // and continues with an int is refused, as are a key that is no string and a value of an
    // unsupported class. A refused assignment leaves the earlier contents, here a: 1, in place;
    // assigning null then clears them to an empty table.
    EXPECT_IN_FRESH_PROCESS({
        NotificationWorld world;
        ASSERT_TRUE(world.probe.Ready());
        // Platform to managed: a number of another type code is dropped, data becomes bytes.
        PlatformLocalNotification received;
        PlatformValue nested = PlatformValue::Array();
        nested.Append(PlatformValue::Integer(7, 's'));
        nested.Append(PlatformValue::Real(2.5, 'f'));
        nested.Append(PlatformValue::Dictionary());
        received.userInfo = Payload({{"short", PlatformValue::Integer(3, 's')},
                                     {"flag", PlatformValue::Integer(1, 'c')},
                                     {"big", PlatformValue::Integer((std::int64_t(1) << 40) + 3, 'q')},
                                     {"data", PlatformValue::Data({9, 8})},
                                     {"when", PlatformValue::Date(1.5)},
                                     {"list", nested}});
        QueueLocalNotification(received);
        int index = 0;
        EXPECT_EQ(world.probe.Call("ReceivedUserInfo(int)", {&index}).String(),
                  "Hashtable{big: Int64(1099511627779), data: ArrayList[Byte(9), Byte(8)], flag: Boolean(True), list: ArrayList[Single(2.5), Hashtable{}], when: DateTime(631139040015000000, Unspecified)}");
        EXPECT_EQ(world.Run("RoundTrip"),
                  "Hashtable{big: Int64(1099511627779), byteList: ArrayList[Byte(3)], bytes: ArrayList[Byte(1), Byte(2)], date: DateTime(637135310451234567, Unspecified), double: Double(0.25), empty: ArrayList[], generic: ArrayList[Int32(4), Int32(5)], mixed: ArrayList['a', Int32(7)], nested: Hashtable{flag: Boolean(True), single: Single(1.5)}}");
        world.Run("ScheduleKept");
        // What the platform holds: data for the bytes, an empty array, 64-bit and double numbers.
        const std::vector<PlatformLocalNotification> scheduled = world.Service().GetScheduled();
        ASSERT_EQ(scheduled.size(), 1u);
        const PlatformValue& info = scheduled[0].userInfo;
        ASSERT_EQ(info.GetKind(), PlatformValue::kDictionary);
        EXPECT_EQ(info.Find("bytes")->GetData(), (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(info.Find("empty")->GetKind(), PlatformValue::kArray);
        EXPECT_TRUE(info.Find("empty")->GetElements().empty());
        EXPECT_EQ(info.Find("big")->GetTypeCode(), 'q');
        EXPECT_EQ(info.Find("big")->GetIntegerValue(), (std::int64_t(1) << 40) + 3);
        EXPECT_EQ(info.Find("double")->GetTypeCode(), 'd');
        EXPECT_EQ(info.Find("nested")->GetKind(), PlatformValue::kDictionary);
        EXPECT_EQ(info.Find("nothing"), nullptr);
        EXPECT_EQ(world.Run("BadUserInfo"),
                  "TovakException: Invalid key/value type.\n"
                  "TovakException: Invalid key/value type.\n"
                  "TovakException: Invalid key/value type.\n"
                  "Hashtable{a: Int32(1)}\n"
                  "Hashtable{}");
        // The refused conversions release what they made before raising: a second run, past the
        // first one's lazy set-up, leaves every allocator's count where it found it.
        const auto usedBytes = [] {
            // One figure is kept for each allocator instead of a sum, so growth in one cannot be
            // hidden by an equal drop in another.
            std::vector<std::uint32_t> used;
            MemoryManager& memory = GetMemoryManager();
            // Walks by index, so two snapshots line up position by position. An allocator added
            // between them changes the length and fails the comparison as well.
            for (int index = 0; index < memory.GetAllocatorCount(); ++index)
                used.push_back(memory.GetAllocatorAt(index)->GetUsedBytes());
            return used;
        };
        const std::vector<std::uint32_t> before = usedBytes();
        world.Run("BadUserInfo");
        EXPECT_EQ(usedBytes(), before);
    });
}

// Tokyo is the telling case, since under UTC a mix-up of local and universal time changes nothing.
// If the unspecified kind that is read back were taken as local time when written again, the Tokyo
// run would be off by nine hours, or 324000000000 ticks, and not print 0. The probe's loop steps
// by 7919 ticks, so its 2000 dates fall on many different fractions of a second.
TEST(Notifications, DatesKeepTheirInstantInEveryTimeZone)
{
    // A fresh notification reads the reference date; a local time is stored as its instant and
    // read back as the UTC wall clock, which written back keeps the instant.
    for (const auto& [zone, offset] : {std::pair<const char*, const char*>{"Asia/Tokyo", "9"}, {"UTC", "0"}})
    {
        // The zone is set before the world is built, so it is in place before any script asks for
        // the local time. Each zone gets a process of its own, which also keeps the changed
        // environment away from other tests. The offset line in the result proves that the managed
        // side really saw the zone.
        EXPECT_IN_FRESH_PROCESS({
            setenv("TZ", zone, 1);
            tzset();
            NotificationWorld world;
            ASSERT_TRUE(world.probe.Ready());
            EXPECT_EQ(world.Run("Dates"), std::string("2001-01-01 00:00:00 Unspecified\n"
                                                      "0 Unspecified\n"
                                                      "0\n"
                                                      "0\n") +
                                              offset + "\nlost 0 0");
        });
    }
}

// A property without a value reads as null here, not as the empty text that remote notifications
// give. A repeat interval of 0 has no enum name and so prints as a number. Assigning an unknown
// time zone does not keep the old one: 'Asia/Tokyo' turns into null.
TEST(Notifications, PropertiesAndCalendars)
{
    // The calendar values 11 and -1 are ignored, so the Japanese calendar set before them stays,
    // and the Persian one is then accepted. A received notification with a calendar the bindings
    // do not map, such as "coptic", reads as Gregorian. The temporary unique_ptr in that call
    // lives until the end of the full expression, so its pointer is still valid while the method
    // runs.
    EXPECT_IN_FRESH_PROCESS({
        NotificationWorld world;
        ASSERT_TRUE(world.probe.Ready());
        EXPECT_EQ(world.Run("Properties"),
                  "<null> True 0 <null> <null> 0 Hashtable{} 'default'\n"
                  "'Body' 'Act' 'Launch.png' 'beep.caf' False 4 'Asia/Tokyo' Day\n"
                  "<null> <null>");
        EXPECT_EQ(world.Run("Calendars"),
                  "GregorianCalendar JapaneseCalendar JapaneseCalendar JapaneseCalendar PersianCalendar");
        PlatformLocalNotification coptic;
        coptic.repeatCalendar = "coptic";
        QueueLocalNotification(coptic);
        EXPECT_EQ(world.probe.Call("ReceivedCalendar(int)", {std::make_unique<int>(0).get()}).String(),
                  "GregorianCalendar");
    });
    // The same scenario on system version 3.2, where the Persian calendar is refused like an
    // invalid value and the Japanese one stays. The record is read, changed and written back
    // whole, so the other device fields keep their values, and this happens before the application
    // and the scripts exist.
    EXPECT_IN_FRESH_PROCESS({
        SimulatedDeviceRecord device = GetSimulatedDevice();
        device.systemVersion = "3.2";
        SetSimulatedDevice(device);
        NotificationWorld world;
        ASSERT_TRUE(world.probe.Ready());
        EXPECT_EQ(world.Run("Calendars"),
                  "GregorianCalendar JapaneseCalendar JapaneseCalendar JapaneseCalendar JapaneseCalendar");
    });
}

// One continuous story in which each expectation builds on the lists left by the step before. At 4
// seconds nothing has arrived; at 14 the first, due at 5, has arrived and left the schedule. The
// second was due at 10 and would be there too had its cancel not matched. Changing an element of
// the scheduled array leaves the schedule alone, since scripts get copies.
TEST(Notifications, ScheduledNotificationsFireOnTheRunLoopsClock)
{
    // Presenting immediately needs no wait, and the badge of that notification is 0 because none
    // was set. The third is cancelled before its 5 seconds pass, so a wait of 10 adds nothing. The
    // index checks run with two local and no remote notifications received: an index equal to the
    // count is refused just like -1, and a null notification raises before anything is scheduled
    // or cancelled.
    EXPECT_IN_FRESH_PROCESS({
        NotificationWorld world;
        ASSERT_TRUE(world.probe.Ready());
        EXPECT_EQ(world.Schedule("first", 5, 1),
                  "scheduled first@00:16:45");
        EXPECT_EQ(world.Schedule("second", 10, 2),
                  "scheduled first@00:16:45 second@00:16:50");
        EXPECT_EQ(world.Run("ChangeCopy"),
                  "scheduled first@00:16:45 second@00:16:50");
        world.Cancel("second", 10, 2);
        EXPECT_EQ(world.Run("Scheduled"),
                  "scheduled first@00:16:45");
        world.Wait(4);
        EXPECT_EQ(world.Run("Received"),
                  "received 0");
        world.Wait(10);
        EXPECT_EQ(world.Run("Received"),
                  "received 1 first#1");
        EXPECT_EQ(world.Run("Scheduled"),
                  "scheduled");
        world.probe.Call("PresentNow(string)", {world.Text("now")});
        EXPECT_EQ(world.Run("Received"),
                  "received 2 first#1 now#0");
        world.Schedule("third", 5, 3);
        world.Run("CancelAll");
        world.Wait(10);
        EXPECT_EQ(world.Run("Received"),
                  "received 2 first#1 now#0");
        EXPECT_EQ(world.Run("Indices"),
                  "TovakException: Index out of bounds.\n"
                  "TovakException: Index out of bounds.\n"
                  "TovakException: Index out of bounds.\n"
                  "TovakException: Index out of bounds.\n"
                  "NullReferenceException: \n"
                  "NullReferenceException: ");
    });
}

// Registration answers arrive through the run loop, so straight after Register both token and
// error are null, and a short wait brings one of them. Registering again clears the previous error
// at once. The token is given to the service after Register but before the wait and still counts,
// which shows that the outcome is decided when the answer is delivered.
TEST(Notifications, RemoteRegistration)
{
    // Without a token the service reports failure, with its own text unless registrationError is
    // set. The token therefore has to be reset before the last part, or that registration would
    // succeed and the error would not be used. Enabled types stay None until a token arrives, and
    // unregistering removes both the token and the types.
    EXPECT_IN_FRESH_PROCESS({
        NotificationWorld world;
        ASSERT_TRUE(world.probe.Ready());
        world.Run("Register");
        EXPECT_EQ(world.Run("Registration"),
                  "token null, error <null>, enabled None");
        world.Wait(0.1);
        EXPECT_EQ(world.Run("Registration"),
                  "token null, error 'Remote notifications are not available on this host.', enabled None");
        world.Run("Register");
        EXPECT_EQ(world.Run("Registration"),
                  "token null, error <null>, enabled None");
        world.Service().registrationToken = std::vector<uint8_t>{0xAB, 0x01};
        world.Wait(0.1);
        EXPECT_EQ(world.Run("Registration"),
                  "token AB-01, error <null>, enabled Badge, Alert");
        world.Run("Unregister");
        EXPECT_EQ(world.Run("Registration"),
                  "token null, error <null>, enabled None");
        world.Service().registrationToken.reset();
        world.Service().registrationError = PlatformError();
        world.Run("Register");
        world.Wait(0.1);
        EXPECT_EQ(world.Run("Registration"),
                  "token null, error 'unknown error', enabled None");
    });
}

// Where the platform lacks the class, a managed notification can still be created and used without
// an exception. Setters have no effect and getters give null, False or 0, so hasAction reads False
// here although it is True by default elsewhere. User information is null instead of an empty
// table, while the default sound name is still available. The scheduled list is empty but not
// null, because the probe loops over it without a check.
TEST(Notifications, WithoutLocalNotificationsEverythingAnswersEmpty)
{
    // The class is switched off before the world is built, so no step of the launch or of the
    // scripts sees it as available.
    EXPECT_IN_FRESH_PROCESS({
        SetPlatformClassAvailable("UILocalNotification", false);
        NotificationWorld world;
        ASSERT_TRUE(world.probe.Ready());
        EXPECT_EQ(world.Run("Properties"),
                  "<null> False 0 <null> <null> 0 null 'default'\n"
                  "<null> <null> <null> <null> False 0 <null> 0\n"
                  "<null> <null>");
        EXPECT_EQ(world.Schedule("first", 5, 1),
                  "scheduled");
    });
}

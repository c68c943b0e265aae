// The managed movie and vibration classes over their bindings: every extern registered, the
// overloads' defaults reaching the native movie start, vibration from both classes and
// Application.OpenURL with UTF-8 text.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/AudioToolbox/SystemSound.h"
#include "Platform/MediaPlayer/SimulatedMoviePlayer.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/URLOpening.h"
#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"
#include "Runtime/ExportGenerated/MovieBindings.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/SocialTestSupport.h"

namespace
{
// Each static method is one entry point that the test runs by name. Shortest and Again return the
// call's bool as text, so a started movie reads "True". The overloads leave out different
// arguments: Shortest passes a path alone, Url adds a colour, and Phone gives all four, so the
// player's state shows which defaults were filled in.
constexpr char kMovieProbeSource[] = R"cs(
using TovakEngine;

public static class MovieProbe
{
    public static string Shortest() { return Handheld.PlayFullScreenMovie("clip.mp4").ToString(); }
    public static string Again()
    {
        return Handheld.PlayFullScreenMovie("other.mp4", Color.red, FullScreenMovieControlMode.CancelByTouch).ToString();
    }
    public static void Url() { iPhoneUtils.PlayMovieURL("http://h/m.mp4", new Color(0.3f, 0f, 1f, 1f)); }
    public static void Phone() { iPhoneUtils.PlayMovie("/x.mp4", Color.white, FullScreenMovieControlMode.NoControls, FullScreenMovieScalingMode.Fill); }
    public static void Vibrate() { Handheld.Vibrate(); iPhoneUtils.Vibrate(); }
    public static void Open() { Application.OpenURL("https://tovak.invalid/Grüße"); }
}
)cs";

// Looks the player up afresh on each call, so the result follows whichever movie is current. It is
// null when no movie plays, since dynamic_cast of a null pointer gives null, and also when the
// context is of another type or has no controller yet.
SimulatedMoviePlayer* CurrentPlayer()
{
    auto* context = dynamic_cast<MoviePlayerContext_OS_3_2*>(GetCurrentMovieContext());
    return context != nullptr && context->movieController ? context->movieController->GetMoviePlayer() : nullptr;
}
} // namespace

// Merges the names of both tables and compares them with the externs declared in the managed
// classes.
TEST(MovieBindingTable, RegistersEveryExternOfBothClasses)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    std::set<std::string> registered = RegisteredInternalCallNames(GetHandheldInternalCalls());
    // insert reports false for a name already in the set, so a call registered by both tables
    // fails under its own name. The merged set alone would hide such a duplicate.
    for (const std::string& name : RegisteredInternalCallNames(GetiPhoneUtilsInternalCalls()))
        EXPECT_TRUE(registered.insert(name).second) << name;
    // Equality works both ways: an extern without a native function fails, and so does a
    // registration without an extern.
    EXPECT_EQ(registered, ExternMembersOf({"Handheld", "iPhoneUtils"}));
}

// Movies are stopped one by one because a start during playback changes nothing, although it still
// returns True. A bare name resolves under Data/Raw, "/x.mp4" directly under the bundle, and an
// http address stays as it is. Red 0.3 is expected as 77/255, since 0.3 * 255 = 76.5 goes up to
// the next whole step.
TEST(MovieScripts, OverloadsFillTheirDefaultsAndVibrationAndURLsReachThePlatform)
{
    // The bundle, the shared application and the current movie are global to the process. The
    // application lives on this block's stack, so the shared pointer is set back to null before
    // the block ends.
    EXPECT_IN_FRESH_PROCESS({
        SocialWorld world("MovieProbe", kMovieProbeSource);
        ASSERT_TRUE(world.Ready());
        SetMainBundle("/bundle", InfoDictionary());
        // Nothing runs the application's run loop, so each movie stays until stopped, missing
        // files and addresses included.
        SimulatedApplication application;
        SetSharedApplication(&application);
        EXPECT_EQ(world.Run("Shortest"), "True");
        ASSERT_NE(CurrentPlayer(), nullptr);
        EXPECT_EQ(CurrentPlayer()->GetContentURL(), "file:///bundle/Data/Raw/clip.mp4");
        EXPECT_EQ(CurrentPlayer()->controlStyle, 2);
        EXPECT_EQ(CurrentPlayer()->scalingMode, 1);
        EXPECT_EQ(CurrentPlayer()->backgroundViewColor[3], 1.0f);
        EXPECT_EQ(world.Run("Again"), "True"); // ignored while one plays
        EXPECT_EQ(CurrentPlayer()->GetContentURL(), "file:///bundle/Data/Raw/clip.mp4");
        GetCurrentMovieContext()->Stop();

        world.Run("Url");
        ASSERT_NE(CurrentPlayer(), nullptr);
        EXPECT_EQ(CurrentPlayer()->GetContentURL(), "http://h/m.mp4");
        EXPECT_FLOAT_EQ(CurrentPlayer()->backgroundViewColor[0], 77.0f / 255.0f);
        EXPECT_EQ(CurrentPlayer()->controlStyle, 2);
        GetCurrentMovieContext()->Stop();
        world.Run("Phone");
        EXPECT_EQ(CurrentPlayer()->GetContentURL(), "file:///bundle/x.mp4");
        EXPECT_EQ(CurrentPlayer()->controlStyle, 0);
        EXPECT_EQ(CurrentPlayer()->scalingMode, 3);
        GetCurrentMovieContext()->Stop();

        ClearPlayedSystemSounds();
        world.Run("Vibrate");
        EXPECT_EQ(GetPlayedSystemSounds(), (std::vector<unsigned>{kSystemSoundVibrate, kSystemSoundVibrate}));
        world.Run("Open");
        EXPECT_EQ(GetLastOpenedURL(), "https://tovak.invalid/Grüße");
        SetSharedApplication(nullptr);
    });
}

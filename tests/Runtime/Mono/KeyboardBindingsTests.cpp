// The twin managed keyboard classes over their bindings and the native controller: the
// constructor's record crossing by value, Open's defaults, the static state, a destroyed
// keyboard, and a keyboard dismissed by the next one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "Platform/UIKit/SimulatedKeyboard.h"
#include "Runtime/ExportGenerated/KeyboardBindings.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/SocialTestSupport.h"

namespace
{
// The opened keyboards stay in static fields, so the methods depend on each other across calls:
// Dismissed needs OpenShortest and OpenPhoneMultiLine to have run, and Destroyed needs the latter.
// Statics writes through one twin and reads mostly through the other, which gives True only if
// both classes share the native state. Destroy is not public, so it is reached by reflection; the
// managed object stays usable for the calls after it.
constexpr char kKeyboardProbeSource[] = R"cs(
using System;
using System.Reflection;
using TovakEngine;

public static class KeyboardProbe
{
    static TouchScreenKeyboard s_First;
    static TouchScreenKeyboard s_Second;
    static iPhoneKeyboard s_Phone;

    static string Area()
    {
        Rect r = TouchScreenKeyboard.area;
        return r.x + "," + r.y + " " + r.width + "x" + r.height;
    }

    public static string Before()
    {
        return TouchScreenKeyboard.visible + " " + iPhoneKeyboard.visible + " " + Area() + " " + TouchScreenKeyboard.hideInput;
    }

    public static string OpenShortest()
    {
        s_First = TouchScreenKeyboard.Open("Tovak");
        return s_First.text + " " + s_First.active + " " + s_First.done + " " + TouchScreenKeyboard.visible + " " + Area();
    }

    public static void OpenEveryArgument()
    {
        s_Second = TouchScreenKeyboard.Open("mail", TouchScreenKeyboardType.EmailAddress, false, false, true, true, "hint");
    }

    public static void OpenPhoneMultiLine()
    {
        s_Phone = iPhoneKeyboard.Open("lines", iPhoneKeyboardType.NumberPad, true, true);
    }

    public static string Dismissed()
    {
        return s_First.done + " " + s_First.active + " " + s_First.text + " | " + s_Phone.done + " " + s_Phone.active +
               " " + s_Phone.text;
    }

    public static string Statics()
    {
        iPhoneKeyboard.hideInput = true;
        iPhoneKeyboard.autorotateToLandscapeLeft = true;
        TouchScreenKeyboard.autorotateToPortraitUpsideDown = true;
        return TouchScreenKeyboard.hideInput + " " + TouchScreenKeyboard.autorotateToLandscapeLeft + " " +
               iPhoneKeyboard.autorotateToPortraitUpsideDown + " " + TouchScreenKeyboard.autorotateToPortrait + " " +
               iPhoneKeyboard.autorotateToLandscapeRight;
    }

    // As the finalizer does: only the native record goes.
    public static string Destroyed()
    {
        typeof(iPhoneKeyboard).GetMethod("Destroy", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(s_Phone, null);
        s_Phone.text = "lost";
        s_Phone.active = true;
        return "'" + s_Phone.text + "' " + s_Phone.active + " " + s_Phone.done + " " + iPhoneKeyboard.visible;
    }
}
)cs";
} // namespace

TEST(KeyboardBindingTable, RegistersEveryExternOfBothTwins)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    // Starts from the names of one twin, to which the loop adds those of the other, so that the
    // union can be compared with the externs of both classes.
    std::set<std::string> registered = RegisteredInternalCallNames(GetTouchScreenKeyboardInternalCalls());
    // The second member of the insert result is false when the name is already present, so this
    // also proves that the two tables share no name and neither twin registers over the other.
    for (const std::string& name : RegisteredInternalCallNames(GetiPhoneKeyboardInternalCalls()))
        EXPECT_TRUE(registered.insert(name).second) << name;
    EXPECT_EQ(registered, ExternMembersOf({"TouchScreenKeyboard", "iPhoneKeyboard"}));
}

// The steps build on one another and cannot be reordered. The short Open leaves every option at
// its default of 0, while the long one gives UIKit's 7 for an e-mail keyboard, 1 for no
// autocorrection and 1 for the alert look. The multi-line keyboard moves input from the text field
// to the text view, with 4 for the number pad.
TEST(KeyboardScripts, OpenCrossesByValueAndEachKeyboardKeepsItsOwnState)
{
    // The first keyboard ends up done and inactive but still answers "Tovak", although the shared
    // field has since shown "mail"; the typed text goes only to the last one. After Destroy that
    // one reads as empty, inactive and not done, while visible stays True: dropping the record
    // does not take the keyboard off the screen.
    EXPECT_IN_FRESH_PROCESS({
        SocialWorld world("KeyboardProbe", kKeyboardProbeSource);
        ASSERT_TRUE(world.Ready());
        EXPECT_EQ(world.Run("Before"), "False False 0,0 0x0 False");

        // No application runs, so the system keyboard tells the controller at once.
        EXPECT_EQ(world.Run("OpenShortest"), "Tovak True False True 0,264 320x216");
        KeyboardDelegate& controller = *KeyboardDelegate::Get();
        EXPECT_EQ(controller.inputView, controller.textField);
        EXPECT_EQ(controller.textField->placeholder, "");
        EXPECT_EQ(controller.textField->keyboardType, 0);
        EXPECT_EQ(controller.textField->autocorrectionType, 0);
        EXPECT_FALSE(controller.textField->secureTextEntry);
        EXPECT_EQ(controller.textField->keyboardAppearance, 0);

        world.Run("OpenEveryArgument");
        EXPECT_EQ(controller.textField->text, "mail");
        EXPECT_EQ(controller.textField->placeholder, "hint");
        EXPECT_EQ(controller.textField->keyboardType, 7);
        EXPECT_EQ(controller.textField->autocorrectionType, 1);
        EXPECT_TRUE(controller.textField->secureTextEntry);
        EXPECT_EQ(controller.textField->keyboardAppearance, 1);

        world.Run("OpenPhoneMultiLine");
        EXPECT_EQ(controller.inputView, controller.textView);
        EXPECT_EQ(controller.textView->keyboardType, 4);
        ASSERT_TRUE(SimulatedKeyboard::Get().TypeText("typed"));
        EXPECT_EQ(world.Run("Dismissed"), "True False Tovak | False True typed");

        EXPECT_EQ(world.Run("Statics"), "True True True False False");
        EXPECT_EQ(world.Run("Destroyed"), "'' False False True");
    });
}

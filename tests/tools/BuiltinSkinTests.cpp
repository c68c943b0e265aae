// The built-in GUI skin as the data builder writes it into the default resources, read back by a
// player-like start on the GUI native double.
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GUINativeDouble.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

namespace
{
// Compiled at test time and called from native code; private members are reached by reflection.
// Style prints the seven look images ("-" for none), then padding as left, right, top and bottom
// digits run together, so 4, 4, 20, 4 reads p44204. Describe looks keys up in upper case to prove
// that case is ignored, and rejects a segment style that is just the button style. Parts reads the
// three out arguments that Invoke stores back into args. The pass flag is cleared in finally, so
// an exception can't leave it set for the next call.
constexpr const char* kBuiltinSkinProbeSource = R"cs(
using System;
using System.Globalization;
using System.Reflection;
using TovakEngine;

public static class BuiltinSkinProbe
{
    const BindingFlags kInternal = BindingFlags.Instance | BindingFlags.Static | BindingFlags.NonPublic;

    static string Image(GUIStyleLook look)
    {
        return look.backgroundImage == null ? "-" : look.backgroundImage.name;
    }

    static string Ink(GUIStyle style)
    {
        Color c = style.normalLook.inkColor;
        return string.Format(CultureInfo.InvariantCulture, "{0:0.0},{1:0.0},{2:0.0},{3:0.0}", c.r, c.g, c.b, c.a);
    }

    static string Style(GUIStyle s)
    {
        return s.name + "[" + Image(s.normalLook) + "," + Image(s.hoverLook) + "," + Image(s.pressedLook) + "," +
               Image(s.focusedLook) + "," + Image(s.normalOnLook) + "," + Image(s.hoverOnLook) + "," +
               Image(s.pressedOnLook) + " p" + s.padding.left + s.padding.right + s.padding.top + s.padding.bottom +
               " m" + s.margin.left + " b" + s.sliceBorder.left + " f" + s.forcedWidth + "x" + s.forcedHeight + " " +
               Ink(s) + "]";
    }

    // The lookup the enable message built, every slot found by its key, the segment styles by
    // name, and each slot's looks and metrics.
    public static string Describe(GUISkin skin)
    {
        bool built = typeof(GUISkin).GetField("m_StyleLookup", kInternal).GetValue(skin) != null;
        string[] keys = (string[])typeof(GUISkin).GetField("slotKeys", kInternal).GetValue(null);
        int found = 0;
        foreach (string key in keys)
        {
            GUIStyle style = skin.FindStyleOrNull(key.ToUpperInvariant());
            if (style != null && style.name == key)
                ++found;
        }
        string text = built + " " + found + " " + (skin.skinFont == null) + " " + skin.name;
        foreach (string segment in new string[] { "buttonleft", "ButtonMid", "BUTTONRIGHT" })
        {
            GUIStyle style = skin.FindStyleOrNull(segment);
            text += " " + (style != null && !ReferenceEquals(style, skin.buttonStyle) ? Style(style) : "missing");
        }
        GUIStyle[] slots = { skin.boxStyle, skin.buttonStyle, skin.toggleStyle, skin.labelStyle, skin.textFieldStyle,
                             skin.textAreaStyle, skin.windowStyle, skin.horizontalSliderStyle,
                             skin.horizontalSliderThumbStyle, skin.verticalSliderStyle, skin.verticalSliderThumbStyle,
                             skin.horizontalScrollbarStyle, skin.horizontalScrollbarThumbStyle,
                             skin.horizontalScrollbarLeftButtonStyle, skin.verticalScrollbarStyle,
                             skin.verticalScrollbarThumbStyle, skin.verticalScrollbarDownButtonStyle,
                             skin.scrollViewStyle };
        foreach (GUIStyle slot in slots)
            text += "\n" + Style(slot);
        return text;
    }

    // The toolbar's segment styles and the styled scroll bars' parts, found by name + suffix.
    public static string Parts(GUISkin skin)
    {
        object[] args = { skin.buttonStyle, null, null, null };
        MethodInfo find = typeof(GUI).GetMethod("FindSegmentStyles", kInternal);
        FieldInfo inside = typeof(GUIUtility).GetField("insideGUIPass", kInternal);
        inside.SetValue(null, true);
        try
        {
            GUI.skin = skin;
            find.Invoke(null, args);
        }
        finally
        {
            inside.SetValue(null, false);
        }
        string text = ((GUIStyle)args[1]).name + " " + ((GUIStyle)args[2]).name + " " + ((GUIStyle)args[3]).name;
        string h = skin.horizontalScrollbarStyle.name;
        string v = skin.verticalScrollbarStyle.name;
        text += " " + ReferenceEquals(skin.LookupStyle(h + "thumb"), skin.horizontalScrollbarThumbStyle) +
                ReferenceEquals(skin.LookupStyle(h + "leftbutton"), skin.horizontalScrollbarLeftButtonStyle) +
                ReferenceEquals(skin.LookupStyle(h + "rightbutton"), skin.horizontalScrollbarRightButtonStyle) +
                ReferenceEquals(skin.LookupStyle(v + "thumb"), skin.verticalScrollbarThumbStyle) +
                ReferenceEquals(skin.LookupStyle(v + "upbutton"), skin.verticalScrollbarUpButtonStyle) +
                ReferenceEquals(skin.LookupStyle(v + "downbutton"), skin.verticalScrollbarDownButtonStyle);
        return text;
    }

    // GUI.skin = null inside a pass selects the built-in skin the natives load.
    public static string Select(GUISkin skin)
    {
        FieldInfo inside = typeof(GUIUtility).GetField("insideGUIPass", kInternal);
        inside.SetValue(null, true);
        try
        {
            GUI.skin = null;
            return ReferenceEquals(GUI.skin, skin) + " " +
                   ReferenceEquals(typeof(GUISkin).GetField("activeSkin", kInternal).GetValue(null), skin);
        }
        finally
        {
            inside.SetValue(null, false);
        }
    }
}
)cs";

// Runs one of the probe's static methods on the skin and turns every outcome into text. A managed
// exception comes back as "raised ..." and a null result as "null", so the caller's string
// comparison fails and shows the cause without separate error handling.
std::string CallBuiltinSkinProbe(MonoClass* probe, const char* method, MonoObject* skin)
{
    // Mono takes a reference-type argument as the object pointer itself, not as the address of a
    // variable holding it.
    void* arguments[] = {skin};
    MonoObject* exception = nullptr;
    // The method is looked up by name and a parameter count of 1, so a probe method with another
    // signature is not found. The object argument is null because the methods are static.
    MonoObject* result = mono_runtime_invoke(mono_class_get_method_from_name(probe, method, 1), nullptr, arguments,
                                             &exception);
    // This has to come before the result is used, since an invoke that raised has no meaningful
    // return value.
    if (exception != nullptr)
        return "raised " + ScriptingStringToUTF8(mono_object_to_string(exception, nullptr));
    // The cast holds only for methods that return string, as Describe, Parts and Select do.
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : "null";
}
} // namespace

// Checks the skin in three steps that share one managed object: its script and name, then its
// styles as printed by Describe, then its use through GUI.skin. Select runs with the native double
// set to hand out this skin and must cause the single Internal_LoadSkin call. Parts assigns the
// skin explicitly, so the count is still one afterwards.
TEST(BuiltinSkin, TheDefaultResourcesHoldTheFilledSkinAndItsBackgrounds)
{
    TestTempFolder bundle;
    // The bundle is built before the fork and the child only reads it. The program's output is
    // attached to the status check, as it is the only trace of why a build failed.
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // An empty path means the probe did not compile. The check below stops the test there, before
    // a child tries to open the assembly.
    const std::string probePath = ManagedFixture::Compile("BuiltinSkinProbe", kBuiltinSkinProbeSource);
    ASSERT_FALSE(probePath.empty());
    // The Mono runtime starts first and the native double registers with it before the engine
    // loads anything. The expected text is assembled from two shared tails: panel closes the
    // bracket with the common metrics, and button puts its seven images in front. "buttonleft" +
    // button therefore reads "buttonleft[button,button hover,button active,-,button on,button on
    // hover,- p4444 m4 b6 f0x0 0.9,0.9,0.9,1.0]". Describe counts 20 keys but prints 18 slots; the
    // right and up scroll bar buttons are compared only in Parts.
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(InitializeMonoRuntimeForDataFolder(bundle.Join("Data")));
        GUINativeDouble::RegisterWithRuntime();
        static RecordingGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(bundle.Join("Data"), bundle.Path()));
        ASSERT_TRUE(PlayerInitEngineGraphics());

        LogCapture log;
        Object* object = GetDefaultResourceManager().GetResource(114, "GameSkin/GameSkin.guiskin");
        ASSERT_NE(object, nullptr);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        ASSERT_NE(behaviour->GetScript(), nullptr);
        EXPECT_EQ(behaviour->GetScript(), GetDefaultResourceManager().GetResource(MonoScript::GetClassIDStatic(), "GUISkin"));
        EXPECT_EQ(behaviour->GetScript()->GetScriptFullClassName(), "TovakEngine.GUISkin");
        EXPECT_EQ(std::string(behaviour->GetScript()->GetAssemblyName().c_str()), "TovakEngine.dll");
        EXPECT_STREQ(behaviour->GetName(), "GameSkin");
        MonoObject* skin = behaviour->GetInstance();
        ASSERT_NE(skin, nullptr);

        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), probePath.c_str());
        ASSERT_NE(assembly, nullptr);
        MonoClass* probe = mono_class_from_name(mono_assembly_get_image(assembly), "", "BuiltinSkinProbe");
        ASSERT_NE(probe, nullptr);
        const std::string panel = " p4444 m4 b6 f0x0 0.9,0.9,0.9,1.0]";
        const std::string button =
            "[button,button hover,button active,-,button on,button on hover,-" + panel;
        EXPECT_EQ(CallBuiltinSkinProbe(probe, "Describe", skin),
                  "True 20 True GameSkin buttonleft" + button + " buttonmid" + button + " buttonright" + button +
                      "\nbox[box,-,-,-,-,-,-" + panel + "\nbutton" + button +
                      "\ntoggle[toggle,toggle hover,toggle active,-,toggle on,toggle on hover,toggle on active" +
                      panel + "\nlabel[-,-,-,-,-,-,- p2222 m4 b0 f0x0 0.9,0.9,0.9,1.0]" +
                      "\ntextfield[textfield,textfield hover,-,textfield on,-,-,-" + panel +
                      "\ntextarea[textfield,textfield hover,-,textfield on,-,-,-" + panel +
                      "\nwindow[window,-,-,-,window on,-,- p44204 m4 b6 f0x0 0.9,0.9,0.9,1.0]" +
                      "\nhorizontalslider[horizontalslider,-,-,-,-,-,- p0000 m4 b6 f0x12 0.0,0.0,0.0,1.0]"
                      "\nhorizontalsliderthumb[slider thumb,slidert humb hover,slider thumb active,-,-,-,- p0000 m0 b6 "
                      "f12x12 0.0,0.0,0.0,1.0]"
                      "\nverticalslider[verticalslider,-,-,-,-,-,- p0000 m4 b6 f12x0 0.0,0.0,0.0,1.0]"
                      "\nverticalsliderthumb[slider thumb,slidert humb hover,slider thumb active,-,-,-,- p0000 m0 b6 "
                      "f12x12 0.0,0.0,0.0,1.0]"
                      "\nhorizontalscrollbar[horizontal scrollbar,-,-,-,-,-,- p0000 m4 b6 f0x15 0.0,0.0,0.0,1.0]"
                      "\nhorizontalscrollbarthumb[horizontal scrollbar thumb,horizontal scrollbar thumb,horizontal "
                      "scrollbar thumb,-,-,-,- p0000 m0 b6 f0x12 0.0,0.0,0.0,1.0]"
                      "\nhorizontalscrollbarleftbutton[-,-,-,-,-,-,- p0000 m0 b0 f0x0 0.0,0.0,0.0,1.0]"
                      "\nverticalscrollbar[vertical scrollbar,-,-,-,-,-,- p0000 m4 b6 f15x0 0.0,0.0,0.0,1.0]"
                      "\nverticalscrollbarthumb[vertical scrollbar thumb,vertical scrollbar thumb,vertical scrollbar "
                      "thumb,-,-,-,- p0000 m0 b6 f12x0 0.0,0.0,0.0,1.0]"
                      "\nverticalscrollbardownbutton[-,-,-,-,-,-,- p0000 m0 b0 f0x0 0.0,0.0,0.0,1.0]"
                      "\nscrollview[-,-,-,-,-,-,- p0000 m0 b0 f0x0 0.0,0.0,0.0,1.0]");

        // Each background is a 16 x 16 RGBA picture of the table's row.
        for (const char* name : {"GameSkin/box.png", "GameSkin/slidert humb hover.png", "GameSkin/textfield on.png"})
        {
            // The lookup asks for the Texture2D class, which is what the static cast relies on.
            // The key is the folder, the image name and .png: "GameSkin/textfield on.png" is the
            // picture that Describe prints as "textfield on".
            auto* texture = static_cast<Texture2D*>(
                GetDefaultResourceManager().GetResource(Texture2D::GetClassIDStatic(), name));
            ASSERT_NE(texture, nullptr) << name;
            EXPECT_EQ(texture->GetDataWidth(), 16) << name;
            EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32) << name;
        }

        GUINativeDouble::Get().objects["GUIUtility::Internal_LoadSkin"] = skin;
        EXPECT_EQ(CallBuiltinSkinProbe(probe, "Select", skin), "True True");
        EXPECT_EQ(CallBuiltinSkinProbe(probe, "Parts", skin), "buttonleft buttonmid buttonright TrueTrueTrueTrueTrueTrue");
        EXPECT_EQ(GUINativeDouble::CallsOf("GUIUtility::Internal_LoadSkin").size(), 1u);
        EXPECT_EQ(log.Entries().size(), 0u);
    });
}

namespace
{
// The static field collects the event type of each OnGUI call, so one string shows both which
// passes ran and their order. The matrix is set again in each pass, before the label. The
// rectangle starts at 10, 20, so a padding of 2 puts the content corner at 12, 22, and the doubled
// matrix takes that to pixel 24, 44.
constexpr const char* kScoreLabelSource = R"cs(
using TovakEngine;

public class ScoreLabel : MonoBehaviour
{
    public static string seen = "";
    void OnGUI()
    {
        seen += (int)Event.current.type + ";";
        GUI.matrix = Matrix4x4.Scale(new Vector3(2, 2, 1));
        GUI.Label(new Rect(10, 20, 100, 30), "Score");
    }
}
)cs";
} // namespace

// Through the real GUI manager on the player's set-up: a behaviour's pass gets a layout and a
// repaint, and the repaint draws "Score" with the built-in skin's label style (padding 2) under
// its 2x GUI matrix, so the text's corner lands on twice its place.
TEST(BuiltinSkin, TheDispatcherDrawsALabelWithTheBuiltinStyleAtTheScaledPlace)
{
    TestTempFolder bundle;
    // This test needs the complete bundle as well, because the label's style comes from the skin
    // in its default resources. Unlike the test above, it does not register the native double.
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // The behaviour class is compiled into an assembly of its own, which the child opens by this
    // path to make a script from the class.
    const std::string probePath = ManagedFixture::Compile("ScoreLabelProbe", kScoreLabelSource);
    ASSERT_FALSE(probePath.empty());
    // The script is set before the component is added and the object activated, and the managed
    // instance must exist before its GUI node is registered. Calls recorded during start-up are
    // cleared, so the one view matrix with a translation belongs to this repaint. Its y is only
    // bounded, from 22 to the label's bottom at 20 + 30 = 50. Clip space maps back to 480 x 320
    // pixels with y turned over: x 12 should give clip -0.9, and (-0.9 + 1) * 0.5 * 480 = 24. The
    // "8;7;" means the layout pass came before the repaint.
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(InitializeMonoRuntimeForDataFolder(bundle.Join("Data")));
        static RecordingGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(bundle.Join("Data"), bundle.Path()));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        GetScreenManager().SetSize(480, 320);

        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), probePath.c_str());
        ASSERT_NE(assembly, nullptr);
        MonoClass* labelClass = mono_class_from_name(mono_assembly_get_image(assembly), "", "ScoreLabel");
        ASSERT_NE(labelClass, nullptr);
        auto* gameObject = static_cast<Tovak::GameObject*>(
            CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->ResetDefaults();
        auto* behaviour = static_cast<MonoBehaviour*>(
            CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(CreateMonoScriptFromClass(labelClass));
        gameObject->AddComponentInternal(*behaviour);
        gameObject->SetActiveFlag(true);
        ASSERT_NE(behaviour->GetInstance(), nullptr);
        GetGUIManager().AddBehaviour(behaviour->GetGUINode());

        // A frame's repaint: the dispatcher runs the layout pass before it.
        LogCapture log;
        device.ClearCalls();
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        GetGUIManager().DispatchEvent(repaint, true);
        MonoClassField* seen = mono_class_get_field_from_name(labelClass, "seen");
        MonoString* text = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), labelClass), seen, &text);
        EXPECT_EQ(ScriptingStringToUTF8(text), "8;7;");

        // The text's view moves it to the label's content corner; the repaint's projection
        // carries the 2x matrix.
        std::vector<Vector2f> offsets;
        for (const RecordingGfxDevice::Call& call : device.GetCalls())
            if (call.slot == GfxSlot::SetViewMatrix && (call.values[12] != 0.0 || call.values[13] != 0.0))
                offsets.emplace_back(static_cast<float>(call.values[12]), static_cast<float>(call.values[13]));
        ASSERT_EQ(offsets.size(), 1u);
        EXPECT_FLOAT_EQ(offsets[0].x, 12.0f);
        EXPECT_GE(offsets[0].y, 22.0f);
        EXPECT_LT(offsets[0].y, 50.0f);
        Vector3f clip;
        device.GetProjectionMatrix().PerspectiveMultiplyPoint3(Vector3f(offsets[0].x, offsets[0].y, 0.0f), clip);
        EXPECT_NEAR((clip.x + 1.0f) * 0.5f * 480.0f, 2.0f * offsets[0].x, 1e-2f);
        EXPECT_NEAR((1.0f - clip.y) * 0.5f * 320.0f, 2.0f * offsets[0].y, 1e-2f);
        EXPECT_EQ(log.Entries().size(), 0u);
    });
}

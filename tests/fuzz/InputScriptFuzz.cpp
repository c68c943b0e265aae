// The player's input-script reader on outside text; a script that parses is delivered in full to
// a launched simulated application and touch screen, with a text field holding the keyboard; a
// script that does not parse gets one short error line without control bytes.

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/Device/SimulatedTouch.h"
#include "Platform/UIKit/InputScript.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedViews.h"

#include <climits>
#include <memory>
#include <string>

namespace
{
class QuietDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const ApplicationLaunchOptions&) override { return true; }
};

void RegisterDelegate()
{
    static const bool registered = [] {
        TovakFuzz::QuietEngineOutput();
        RegisterApplicationDelegateClass("FuzzInputDelegate",
                                         [] { return std::unique_ptr<ApplicationDelegate>(new QuietDelegate()); });
        return true;
    }();
    (void)registered;
}
} // namespace

TOVAK_FUZZ_TARGET(input_script)
{
    RegisterDelegate();
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputScript script;
    std::string error;
    if (!script.Parse(text, error))
    {
        TOVAK_FUZZ_CHECK(!error.empty());
        TOVAK_FUZZ_CHECK(script.GetEvents().empty());
        // One short line: a quoted token is cut and its control bytes escaped.
        TOVAK_FUZZ_CHECK(error.size() < 512);
        for (const char c : error)
            TOVAK_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        return 0;
    }
    SimulatedApplication application;
    if (!application.Launch("FuzzInputDelegate"))
        return 0;
    SetSharedApplication(&application);
    SimulatedTouchScreen screen;
    // Keyboard lines type into a field that holds the keyboard (with no delegate, return keeps it).
    SimulatedTextField field(SimulatedRect{0.0f, 0.0f, 100.0f, 30.0f});
    field.BecomeFirstResponder();
    script.DeliverThrough(LONG_MAX, application, screen);
    TOVAK_FUZZ_CHECK(script.IsFinished());
    field.ResignFirstResponder();
    SetSharedApplication(nullptr);
    return 0;
}

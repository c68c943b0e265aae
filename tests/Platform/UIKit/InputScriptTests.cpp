/*
 * Tests input scripts from text to delivery. Parsing turns lines of frame number, kind and values
 * into events, or fails with a message that names the line and leaves the earlier events alone.
 * Delivery then sends the events up to a given frame through a simulated application and touch
 * screen, whose callbacks append text to one shared list, while motion and location readings are
 * checked in the simulated hardware state. That state and the list are global, so the delivery
 * fixture clears or saves them before each test and puts the hardware back afterwards.
 */
#include "Platform/Device/SimulatedLocationManager.h"
#include "Platform/Device/SimulatedMotionManager.h"
#include "Platform/Device/SimulatedTouch.h"
#include "Platform/UIKit/InputScript.h"
#include "Platform/UIKit/SimulatedAccelerometer.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One expected event. The finger is -1 for kinds that have none.
struct ExpectedEvent
{
    long frame;
    int kind;
    int finger;
    std::vector<double> values;
};

// The script text also covers the forms a number or line may take: a leading plus, an exponent
// (-2e1 is -20), tabs, a CRLF ending, a comment after the values and a last line without a
// newline.
TEST(InputScript, ParsesEveryKindSkippingCommentsAndBlankLines)
{
    const std::string text = "# taps, tilts and a walk\n"
                             "\n"
                             "   \t\n"
                             "1 touch began 0 10.5 20   # first finger\n"
                             "1 touch began 7 +3 4\r\n"
                             "2 touch moved 0 11 -2e1\n"
                             "\t3 touch stationary 7\n"
                             "3 touch ended 0\n"
                             "4 touch cancelled 7\n"
                             "4 accelerometer 0.1 -0.98 0\n"
                             "5 gyro rotationRate 1 2 3\n"
                             "5 gyro rotationRateUnbiased 4 5 6\n"
                             "5 gyro attitude 0 0 0.6 0.8\n"
                             "5 gyro gravity 0 -1 0\n"
                             "5 gyro userAcceleration 0.5 0 0\n"
                             "6 location 52.52 13.405 34 5 10\n"
                             "6 heading 90 92.5 1 2 3\n"
                             "7 pause\n"
                             "9 resume\n"
                             "9 memorywarning"; // no newline at the end
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text, error)) << error;
    const ExpectedEvent expected[] = {
        {1, kInputTouchBegan, 0, {10.5, 20}},
        {1, kInputTouchBegan, 7, {3, 4}},
        {2, kInputTouchMoved, 0, {11, -20}},
        {3, kInputTouchStationary, 7, {}},
        {3, kInputTouchEnded, 0, {}},
        {4, kInputTouchCancelled, 7, {}},
        {4, kInputAccelerometer, -1, {0.1, -0.98, 0}},
        {5, kInputGyroRotationRate, -1, {1, 2, 3}},
        {5, kInputGyroRotationRateUnbiased, -1, {4, 5, 6}},
        {5, kInputGyroAttitude, -1, {0, 0, 0.6, 0.8}},
        {5, kInputGyroGravity, -1, {0, -1, 0}},
        {5, kInputGyroUserAcceleration, -1, {0.5, 0, 0}},
        {6, kInputLocation, -1, {52.52, 13.405, 34, 5, 10}},
        {6, kInputHeading, -1, {90, 92.5, 1, 2, 3}},
        {7, kInputPause, -1, {}},
        {9, kInputResume, -1, {}},
        {9, kInputMemoryWarning, -1, {}},
    };
    const std::vector<InputScriptEvent>& events = script.GetEvents();
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].frame, expected[i].frame) << i;
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].finger, expected[i].finger) << i;
        // Only the values listed in the table are compared, so kinds without values, such as
        // pause, check none here.
        for (size_t v = 0; v < expected[i].values.size(); ++v)
            EXPECT_DOUBLE_EQ(events[i].values[v], expected[i].values[v]) << i << " value " << v;
    }
    // Finished means that no event is left to deliver. A freshly parsed script is therefore not
    // finished, while one holding only comments is finished from the start.
    EXPECT_FALSE(script.IsFinished());

    InputScript empty;
    EXPECT_TRUE(empty.Parse("# nothing\n\n", error));
    EXPECT_TRUE(empty.GetEvents().empty());
    EXPECT_TRUE(empty.IsFinished());
}

TEST(InputScript, MalformedLinesFailWithTheirLineNumberAndKeepTheEventsBefore)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 tap 0 0", "line 1: unknown kind 'tap'"},
        {"1 Pause", "line 1: unknown kind 'Pause'"},
        {"1 pause\r\n\r\n3 tap\r\n", "line 3: unknown kind 'tap'"},
        {"# c\n\n1 touch", "line 3: 'touch' needs a phase (began, moved, stationary, ended, cancelled)"},
        {"1 touch tap 0", "line 1: unknown touch phase 'tap'"},
        {"1 gyro", "line 1: 'gyro' needs a reading (rotationRate, rotationRateUnbiased, attitude, gravity, "
                   "userAcceleration)"},
        {"1 gyro spin 1 2 3", "line 1: unknown gyro reading 'spin'"},
        {"1", "line 1: missing kind after the frame number"},
        {"1 # all comment", "line 1: missing kind after the frame number"},
        {"1 touch began 0 10", "line 1: 'touch began' takes 3 values (finger x y), found 2"},
        {"1 touch began 0 10 20\n2 touch ended", "line 2: 'touch ended' takes 1 value (finger), found 0"},
        {"1 accelerometer 0 1 0 4", "line 1: 'accelerometer' takes 3 values (x y z), found 4"},
        {"1 gyro attitude 0 0 1", "line 1: 'gyro attitude' takes 4 values (x y z w), found 3"},
        {"1 location 1 2", "line 1: 'location' takes 5 values (latitude longitude altitude horizontalAccuracy "
                           "verticalAccuracy), found 2"},
        {"1 heading 90", "line 1: 'heading' takes 5 values (magnetic true x y z), found 1"},
        {"1 pause now", "line 1: 'pause' takes 0 values, found 1"},
        {"1 accelerometer 0 one 0", "line 1: 'one' is not a number"},
        {"1 accelerometer 0 1.5x 0", "line 1: '1.5x' is not a number"},
        {"1 accelerometer 0 +-1 0", "line 1: '+-1' is not a number"},
        {"1 accelerometer 0 1e999 0", "line 1: '1e999' is not a number"},
        {"1 accelerometer 0 nan 0", "line 1: 'nan' is not a finite number"},
        {"1 accelerometer inf 0 0", "line 1: 'inf' is not a finite number"},
        {"x pause", "line 1: 'x' is not a frame number (1 or more)"},
        {"0 pause", "line 1: '0' is not a frame number (1 or more)"},
        {"2.5 pause", "line 1: '2.5' is not a frame number (1 or more)"},
        {"99999999999999999999 pause", "line 1: '99999999999999999999' is not a frame number (1 or more)"},
        {"5 pause\n# later\n3 resume", "line 3: frame 3 comes before frame 5 of line 1"},
        {"1 touch began -1 0 0", "line 1: '-1' is not a finger id (0 or more)"},
        {"1 touch began a 0 0", "line 1: 'a' is not a finger id (0 or more)"},
        {"1 touch moved 0 1 1", "line 1: finger 0 is not down"},
        {"1 touch began 0 1 1\n2 touch began 0 1 1", "line 2: finger 0 is already down"},
        {"1 touch began 0 1 1\n2 touch ended 0\n3 touch cancelled 0", "line 3: finger 0 is not down"},
        {"1 touch began 0 1 1\n2 touch began 1 1 1\n2 touch stationary 2", "line 3: finger 2 is not down"},
        // A player left paused runs no frame again, so --frames would never be reached.
        {"1 pause", "line 1: 'pause' has no later 'resume': the player would stay paused for ever"},
        {"1 pause\n2 resume\n3 pause\n3 pause\n4 memorywarning",
         "line 3: 'pause' has no later 'resume': the player would stay paused for ever"},
        // No event carries more touches than the screen tracks.
        {"1 touch began 0 1 1\n1 touch began 1 1 1\n1 touch began 2 1 1\n1 touch began 3 1 1\n"
         "1 touch began 4 1 1\n1 touch began 5 1 1\n1 touch began 6 1 1\n1 touch began 7 1 1\n"
         "1 touch began 8 1 1\n1 touch began 9 1 1\n1 touch began 10 1 1\n2 touch ended 3\n"
         "3 touch began 11 1 1\n3 touch began 12 1 1",
         "line 14: finger 12 would be finger 12 down at once; the screen tracks at most 11"},
    };
    for (const auto& c : cases)
    {
        InputScript script;
        std::string error;
        // Gives the script one known event at frame 3, so that the checks after the failed parse
        // can tell whether it was kept.
        ASSERT_TRUE(script.Parse("3 memorywarning\n", error));
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        ASSERT_EQ(script.GetEvents().size(), 1u) << "a failed parse keeps what was there: " << c.text;
        EXPECT_EQ(script.GetEvents()[0].frame, 3);
    }

    // Equal frames are in order, and a finger may go down again once lifted.
    InputScript script;
    std::string error;
    // The resume shares frame 2 with its pause and still counts as later, because order within a
    // frame is line order. Finger 3 lifts at frame 1000000 and goes down again one frame later.
    EXPECT_TRUE(script.Parse("2 pause\n2 resume\n1000000 touch began 3 0 0\n1000000 touch ended 3\n"
                             "1000001 touch began 3 1 1",
                             error))
        << error;
}

// An error line quotes at most 80 bytes of its token (cut at a character's start, the length
// named), with control bytes escaped: an 8 MB token makes a short line.
TEST(InputScript, AnErrorQuotesAShortEscapedPartOfItsToken)
{
    // Exactly 80 bytes are quoted whole; one more byte brings the cut and the length note.
    const std::string a80(80, 'a');
    // Followed by a two-byte character this makes 81 bytes. A cut at 80 would split that
    // character, so only the 79 bytes before it are quoted.
    const std::string a79(79, 'a');
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"1 " + a80, "line 1: unknown kind '" + a80 + "'"},
        {"1 " + a80 + "b", "line 1: unknown kind '" + a80 + "'... (81 bytes)"},
        {"1 " + a79 + "\xc3\xa9", "line 1: unknown kind '" + a79 + "'... (81 bytes)"},
        {std::string("1 t\x01p\x7f\x1b[2J"), "line 1: unknown kind 't\\x01p\\x7f\\x1b[2J'"},
        {"1 accelerometer 0 " + std::string(8u << 20, '7') + "x 0",
         "line 1: '" + std::string(80, '7') + "'... (8388609 bytes) is not a number"},
    };
    for (const auto& c : cases)
    {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

// Load puts the file's path in front of the message Parse gives, and reports a file it cannot read
// in a different form that has no line number.
TEST(InputScript, LoadNamesTheFileInItsErrors)
{
    TestTempFolder folder;
    InputScript script;
    std::string error;
    const std::string good = folder.WriteFile("good.txt", std::string("1 touch began 0 5 5\n2 touch ended 0\n"));
    ASSERT_TRUE(script.Load(good, error)) << error;
    EXPECT_EQ(script.GetEvents().size(), 2u);

    const std::string bad = folder.WriteFile("bad.txt", std::string("1 pause\n2 tap\n"));
    EXPECT_FALSE(script.Load(bad, error));
    EXPECT_EQ(error, "input script '" + bad + "' line 2: unknown kind 'tap'");
    // The two events of the good file survive the failed load.
    EXPECT_EQ(script.GetEvents().size(), 2u);

    // A path that does not exist and a path that is a folder must give the same message.
    for (const std::string& unreadable : {folder.Join("missing.txt"), folder.Path()})
    {
        EXPECT_FALSE(script.Load(unreadable, error)) << unreadable;
        EXPECT_EQ(error, "cannot read input script '" + unreadable + "'");
    }
}

// Delivery goes through the platform's own paths, so these fakes stand where the shell's view,
// accelerometer delegate and application delegate stand.
std::vector<std::string> s_Delivered;

// Writes each touch callback as one line of text, so that a whole sequence of calls can be
// compared at once. The method and the touch's phase are both recorded because they can differ: a
// stationary touch arrives through TouchesMoved.
class RecordingResponder : public TouchResponder
{
public:
    void TouchesBegan(const SimulatedTouchSet& touches, const SimulatedTouchSet& all) override { Record("began", touches, all); }
    void TouchesMoved(const SimulatedTouchSet& touches, const SimulatedTouchSet& all) override { Record("moved", touches, all); }
    void TouchesEnded(const SimulatedTouchSet& touches, const SimulatedTouchSet& all) override { Record("ended", touches, all); }
    void TouchesCancelled(const SimulatedTouchSet& touches, const SimulatedTouchSet& all) override
    {
        Record("cancelled", touches, all);
    }

private:
    static void Record(const char* method, const SimulatedTouchSet& touches, const SimulatedTouchSet& all)
    {
        // Only the first touch of the set is described, which is enough here because each script
        // line is delivered as its own call. The set must not be empty.
        const SimulatedTouch& touch = *touches.at(0);
        // Coordinates are cut to whole numbers, while std::to_string prints the timestamp with six
        // decimals, so 0.5 appears as 0.500000. The count is that of all touches on the screen,
        // not of those in this call.
        s_Delivered.push_back(std::string(method) + " phase " + std::to_string(touch.phase) + " at " +
                              std::to_string(static_cast<int>(touch.location.x)) + "," +
                              std::to_string(static_cast<int>(touch.location.y)) + " of " +
                              std::to_string(all.size()) + " t=" + std::to_string(touch.timestamp));
    }
};

// Records the application callbacks that pause, resume and memorywarning lead to. Launching must
// be accepted for the fixture to work, hence the plain true.
class RecordingDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const ApplicationLaunchOptions&) override { return true; }
    void WillResignActive() override { s_Delivered.push_back("resign"); }
    void DidBecomeActive() override { s_Delivered.push_back("active"); }
    void DidReceiveMemoryWarning() override { s_Delivered.push_back("memory"); }
};

// Writes to the same list as the touches, so the order between touches and accelerometer readings
// is checked too.
class RecordingAccelerometerDelegate : public AccelerometerDelegate
{
public:
    void DidAccelerate(double x, double y, double z, double timestamp) override
    {
        s_Delivered.push_back("accelerate " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
                              " t=" + std::to_string(timestamp));
    }
};

// Sets up a launched application, a touch screen and the recording callbacks for each delivery
// test.
class InputScriptDelivery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list outlives each test, so entries from an earlier one have to go.
        s_Delivered.clear();
        // Both getters return a reference to shared state. The copies are taken before anything
        // that can fail, because TearDown runs even when an assertion in SetUp stops the test, and
        // it writes them back.
        m_SavedMotion = GetSimulatedMotionHardware();
        m_SavedLocation = GetSimulatedLocationHardware();
        // Starts without fixes or headings, so that a test can count the ones its script adds. The
        // motion state is not reset here; the test that reads it does so itself.
        GetSimulatedLocationHardware() = SimulatedLocationHardware();
        // The application creates its delegate by class name, so the name has to be registered
        // before the launch below.
        RegisterApplicationDelegateClass("InputScriptRecordingDelegate",
                                         [] { return std::unique_ptr<ApplicationDelegate>(new RecordingDelegate()); });
        ASSERT_TRUE(m_App.Launch("InputScriptRecordingDelegate"));
        m_App.GetAccelerometer().SetDelegate(&m_Accelerometer);
        m_Screen.SetResponder(&m_Responder);
    }
    void TearDown() override
    {
        GetSimulatedMotionHardware() = m_SavedMotion;
        GetSimulatedLocationHardware() = m_SavedLocation;
    }

    SimulatedMotionHardware m_SavedMotion;
    SimulatedLocationHardware m_SavedLocation;
    SimulatedApplication m_App;
    SimulatedTouchScreen m_Screen;
    RecordingResponder m_Responder;
    RecordingAccelerometerDelegate m_Accelerometer;
};

// Follows one script through four deliveries and checks that nothing is repeated, lost or
// reordered, even when frame numbers are skipped.
TEST_F(InputScriptDelivery, EachEventGoesOutOnceInFileOrderThroughThePlatformsPaths)
{
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("1 touch began 4 100 50\n"
                             "1 touch began 9 10 20\n"
                             "2 touch moved 4 110 60\n"
                             "2 accelerometer 0.25 -1 0.5\n"
                             "3 touch stationary 9\n"
                             "3 touch cancelled 9\n"
                             "3 pause\n"
                             "5 touch ended 4\n"
                             "5 resume\n"
                             "5 memorywarning\n"
                             "8 memorywarning\n",
                             error))
        << error;
    // Moves the run loop's clock to 0.5 s, the time the touches below must carry. Timestamps come
    // from this clock and not from the script's frame numbers.
    m_App.GetRunLoop().RunUntil(0.5);
    script.DeliverThrough(1, m_App, m_Screen);
    // Two touches beginning in the same frame still go out as two calls, so the first sees one
    // touch on the screen and the second sees two.
    EXPECT_EQ(s_Delivered, (std::vector<std::string>{"began phase 0 at 100,50 of 1 t=0.500000",
                                                     "began phase 0 at 10,20 of 2 t=0.500000"}));
    s_Delivered.clear();
    // Asking for the same frame again must deliver nothing.
    script.DeliverThrough(1, m_App, m_Screen);
    EXPECT_TRUE(s_Delivered.empty()) << "frame 1's events went out already";

    m_App.GetRunLoop().RunUntil(0.75);
    // A frame number that skips ahead still delivers everything up to it.
    script.DeliverThrough(4, m_App, m_Screen);
    // All of frames 2 and 3, in file order and with the current clock time. Stationary and
    // cancelled lines carry no position, so finger 9 keeps the 10,20 it began with. The cancelled
    // touch is still counted in the set, which is why that line says 2.
    EXPECT_EQ(s_Delivered, (std::vector<std::string>{
                               "moved phase 1 at 110,60 of 2 t=0.750000",
                               "accelerate 0.250000 -1.000000 0.500000 t=0.750000",
                               "moved phase 2 at 10,20 of 2 t=0.750000",
                               "cancelled phase 4 at 10,20 of 2 t=0.750000",
                               "resign",
                           }));
    s_Delivered.clear();
    // Delivers the events of frame 5 but holds back the one at frame 8. The clock has not moved,
    // so the time is still 0.75.
    script.DeliverThrough(7, m_App, m_Screen);
    EXPECT_EQ(s_Delivered,
              (std::vector<std::string>{"ended phase 3 at 110,60 of 1 t=0.750000", "active", "memory"}));
    // Finger 9 was cancelled and finger 4 ended, so the screen must have let go of both.
    EXPECT_EQ(m_Screen.GetTouchDownCount(), 0u);
    // The memory warning at frame 8 is still waiting.
    EXPECT_FALSE(script.IsFinished());
    script.DeliverThrough(8, m_App, m_Screen);
    EXPECT_TRUE(script.IsFinished());
}

// The plain rotation rate goes to the raw gyro reading, while the unbiased rate, attitude, gravity
// and user acceleration go to the device-motion reading. Each of the two has its own flag for
// whether data has arrived.
TEST_F(InputScriptDelivery, MotionAndLocationReadingsReachTheDevicesHardware)
{
    // Clears readings left by earlier code, since the checks below rely on both data flags
    // starting out false.
    GetSimulatedMotionHardware() = SimulatedMotionHardware();
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("1 gyro rotationRate 1 2 3\n"
                             "2 gyro attitude 0 0 0.6 0.8\n"
                             "2 gyro rotationRateUnbiased 4 5 6\n"
                             "2 gyro gravity 0 -1 0\n"
                             "2 gyro userAcceleration 0.5 0.25 0\n"
                             "2 location 52.52 13.405 34 5 10\n"
                             "2 location 52.53 13.41 35 6 11\n"
                             "2 heading 90 92.5 1 2 3\n",
                             error))
        << error;
    script.DeliverThrough(1, m_App, m_Screen);
    // A reference, so the checks after the second delivery see the new values without asking
    // again.
    const SimulatedMotionHardware& motion = GetSimulatedMotionHardware();
    EXPECT_TRUE(motion.hasGyroData);
    EXPECT_FALSE(motion.hasDeviceMotion) << "no device-motion reading yet";
    EXPECT_EQ(motion.rawRotationRate.z, 3.0);

    script.DeliverThrough(2, m_App, m_Screen);
    EXPECT_TRUE(motion.hasDeviceMotion);
    // The attitude is stored in script order, x y z w, so entries 2 and 3 hold the 0.6 and 0.8.
    EXPECT_EQ(motion.deviceMotion.attitude[2], 0.6);
    EXPECT_EQ(motion.deviceMotion.attitude[3], 0.8);
    EXPECT_EQ(motion.deviceMotion.rotationRate.y, 5.0);
    EXPECT_EQ(motion.deviceMotion.gravity.y, -1.0);
    EXPECT_EQ(motion.deviceMotion.userAcceleration.y, 0.25);
    EXPECT_EQ(motion.rawRotationRate.x, 1.0) << "a reading stays until the next one";

    const SimulatedLocationHardware& location = GetSimulatedLocationHardware();
    // Fixes are added to a list and not overwritten: both lines of frame 2 are there, in file
    // order.
    ASSERT_EQ(location.fixes.size(), 2u);
    EXPECT_EQ(location.fixes[0].latitude, 52.52);
    EXPECT_EQ(location.fixes[0].longitude, 13.405);
    EXPECT_EQ(location.fixes[1].altitude, 35.0);
    EXPECT_EQ(location.fixes[1].horizontalAccuracy, 6.0);
    EXPECT_EQ(location.fixes[1].verticalAccuracy, 11.0);
    // The bound of 1.0e9 seconds falls in 2001, so a wall-clock time passes, while a time counted
    // from the start of the run loop would be far too small.
    EXPECT_GT(location.fixes[0].timestamp, 1.0e9) << "fix times are seconds since 1970";
    ASSERT_EQ(location.headings.size(), 1u);
    EXPECT_EQ(location.headings[0].magneticHeading, 90.0);
    EXPECT_EQ(location.headings[0].trueHeading, 92.5);
    EXPECT_EQ(location.headings[0].z, 3.0);
    EXPECT_GT(location.headings[0].timestamp, 1.0e9);
    EXPECT_TRUE(script.IsFinished());
}
} // namespace

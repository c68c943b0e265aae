/*
 * Exercises the audio manager from kit start-up through restart, volume, speaker modes, device
 * changes, recording, settings layout and sound creation. Most cases set manager fields, fake
 * drivers or an injected kit result first and then call AfterLoad or StartAudioKit, because
 * start-up is where those values are read. The outcome is checked through the kit's own getters,
 * the call log or captured log messages. Cases that need a different start configuration create a
 * further manager and destroy it again, while the fixture's manager serves the rest.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"

#include <mono/metadata/appdomain.h>

using namespace audiokit;

TEST_F(AudioManagerTest, DefaultsAndStartUpCallOrder)
{
    EXPECT_EQ(m_Manager->GetClassID(), 11);
    EXPECT_FLOAT_EQ(m_Manager->m_Volume, 1.0f);
    EXPECT_FLOAT_EQ(m_Manager->m_SpeedOfSound, 347.0f);
    EXPECT_EQ(m_Manager->GetSpeakerMode(), 2);
    EXPECT_EQ(m_Manager->m_DSPBufferSize, 0);
    EXPECT_EQ(GetAudioManagerPtr(), m_Manager);

    test::EnableCallLog(true);
    // Loading is what starts the kit; until then the manager holds nothing but its settings.
    m_Manager->AfterLoad(0);
    test::EnableCallLog(false);
    ASSERT_NE(m_Manager->GetAudioKitSystem(), nullptr);
    const std::vector<std::string> expected = {
        "System_Create", "System::getNumDrivers", "System::getDriver", "System::getDriverCaps",
        "System::setSpeakerMode", "System::init", "System::setStreamBufferSize", "System::setCallback",
        "System::set3DRolloffCallback", "System::getMasterChannelGroup", "System::createChannelGroup",
        "ChannelGroup::setVolume", "System::getDSPBufferSize", "System::getSoftwareFormat",
        "System::getMasterChannelGroup", "ChannelGroup::setVolume", "System::set3DSettings"};
    // The whole sequence is compared, so an added, dropped or moved kit call fails here. Adding a
    // start-up step means extending the list at the same position.
    EXPECT_EQ(Methods(test::TakeCallLog()), expected);
    // Sample buffers only with a scripting runtime, which another case of this program may have
    // started (it lives as long as the process).
    EXPECT_EQ(m_Manager->GetScriptSampleBuffers() != nullptr, mono_domain_get() != nullptr);

    // The three values start at 0, so an untouched output cannot pass for the expected distance of
    // 1.
    float doppler = 0, distance = 0, rolloff = 0;
    m_Manager->GetAudioKitSystem()->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    int rate = 0;
    m_Manager->GetAudioKitSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned size = 0, unit = 0;
    m_Manager->GetAudioKitSystem()->getStreamBufferSize(&size, &unit);
    EXPECT_EQ(size, 64000u);
    EXPECT_EQ(unit, kTimeUnitPcmBytes);
}

TEST_F(AudioManagerTest, EachFailingStartUpStepLogsItsMessageWithTheKitText)
{
    struct Case
    {
        const char* method;
        const char* message;
        // True where start-up goes on after the failure; that case logs a warning, and the others
        // log an error and stop.
        bool startsAnyway;
    };
    // The rows follow the order of the start-up calls. Several steps share one message, so the
    // method name put in the trace is what tells them apart when a row fails.
    const Case cases[] = {
        {"System_Create", "FMOD failed to initialize ... ", false},
        {"System::getNumDrivers", "FMOD failed to getting number of drivers fails ... ", false},
        {"System::getDriverCaps", "FMOD failed to get driver capabilities ... ", false},
        {"System::setSpeakerMode", "FMOD failed to set speaker mode ... ", true},
        {"System::init", "FMOD failed to initialize ... ", false},
        {"System::setStreamBufferSize", "FMOD failed to initialize ... ", false},
        {"System::setCallback", "FMOD failed to setup system callbacks ... ", false},
        {"System::set3DRolloffCallback", "FMOD failed to setup channel callbacks ... ", false},
        {"System::getMasterChannelGroup", "FMOD failed to setup channel groups ... ", false},
        {"System::createChannelGroup", "FMOD failed to setup channel groups ... ", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // A new manager for each row keeps the error code and the half-finished start of one row
        // out of the next.
        auto* manager = NewTestObject<AudioManager>();
        test::InjectResult(c.method, kResultInternal);
        LogCapture log;
        const bool started = manager->StartAudioKit();
        EXPECT_EQ(started, c.startsAnyway);
        // The expected entry is the step's message followed directly by the kit's text for the
        // code.
        const std::string text = std::string(c.message) + AudioKitErrorText(kResultInternal);
        ASSERT_EQ(log.Count(text), 1u);
        EXPECT_EQ(log.Entries()[0].mode, c.startsAnyway ? kLogModeWarning : kLogModeError);
        EXPECT_EQ(manager->GetLastErrorCode(), kResultInternal);
        EXPECT_EQ(manager->GetLastErrorText(), AudioKitErrorText(kResultInternal));
        // Cleared before the next row, so that the step under test is the only one made to fail.
        test::ClearInjectedResults();
        DestroySingleObject(manager);
    }

    // No output driver: no-sound output, and its refusal.
    test::SetOutputDrivers({});
    // With an empty driver list, start-up selects output 2 and still succeeds. The log entry is
    // matched with its arguments and result, not just by method name.
    auto* manager = NewTestObject<AudioManager>();
    test::EnableCallLog(true);
    EXPECT_TRUE(manager->StartAudioKit());
    test::EnableCallLog(false);
    const auto log = test::TakeCallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "System::setOutput(2) = 0"), log.end());
    DestroySingleObject(manager);
    manager = NewTestObject<AudioManager>();
    // The driver list is still empty here, so the start takes the same path and now fails at its
    // first extra call.
    test::InjectResult("System::setOutput", kResultInternal);
    LogCapture capture;
    EXPECT_FALSE(manager->StartAudioKit());
    EXPECT_EQ(capture.Count(std::string("FMOD failed to initialize nosound device... ") + AudioKitErrorText(kResultInternal)), 1u);
    DestroySingleObject(manager);
}

TEST_F(AudioManagerTest, SpeakerModeFollowsTheDriverUnlessMatrixSurround)
{
    // One start: the mode in the settings, the mode the driver reports, and the mode the kit must
    // end up with.
    struct Case
    {
        int setting;
        int driverMode;
        int kitMode;
    };
    // Setting 5 on a stereo driver starts as 2, and setting 2 on a mono driver starts as 1: the
    // driver decides. Setting 7 is kept although the driver is stereo.
    const Case cases[] = {{5, kSpeakerModeStereo, 2}, {7, kSpeakerModeStereo, 7}, {2, kSpeakerModeMono, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        test::OutputDriver driver;
        driver.speakerMode = c.driverMode;
        // The driver has to be in place before AfterLoad, which reads its capabilities during
        // start-up.
        test::SetOutputDrivers({driver});
        auto* manager = NewTestObject<AudioManager>();
        manager->m_DefaultSpeakerMode = c.setting;
        manager->AfterLoad(0);
        int mode = -1;
        manager->GetAudioKitSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, c.kitMode);
        EXPECT_EQ(manager->GetDriverSpeakerMode(), c.driverMode);
        // Start-up stores the setting as started, so a second AfterLoad does not restart.
        test::EnableCallLog(true);
        manager->AfterLoad(0);
        test::EnableCallLog(false);
        const auto log = Methods(test::TakeCallLog());
        // A restart would show as System::close, so its absence proves that the second load left
        // the running kit alone, even where the started mode differs from the setting.
        EXPECT_EQ(std::count(log.begin(), log.end(), "System::close"), 0);
        DestroySingleObject(manager);
    }
}

TEST_F(AudioManagerTest, DriverOptionsFollowOverrideIPodMusicAndDSPBufferSizeIsSetOnlyWhenNotZero)
{
    m_Manager->AfterLoad(0);
    // These are the options without the override: category 1, mixing with other audio allowed.
    DriverOptions options = test::GetDriverOptions(m_Manager->GetAudioKitSystem());
    EXPECT_EQ(options.category, 1);
    EXPECT_EQ(options.forceSpeakerOutput, 0);
    EXPECT_EQ(options.mixWithOthers, 1);

    auto* settings = NewTestObject<PlayerSettings>();
    // The settings object must be in the context before the load, since the driver options are
    // filled during start-up.
    SetManagerInContext(kPlayerSettings, settings);
    settings->SetOverrideIPodMusic(true);
    auto* manager = NewTestObject<AudioManager>();
    // A size of 256 makes start-up call the kit with 256 and 4; the default of 0 skips the call,
    // as the plain manager further down shows.
    manager->m_DSPBufferSize = 256;
    test::EnableCallLog(true);
    manager->AfterLoad(0);
    test::EnableCallLog(false);
    const auto log = test::TakeCallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "System::setDSPBufferSize(256, 4) = 0"), log.end());
    options = test::GetDriverOptions(manager->GetAudioKitSystem());
    // The override changes both values together: category 1 becomes 2 and mixing goes from 1 to 0.
    EXPECT_EQ(options.category, 2);
    EXPECT_EQ(options.mixWithOthers, 0);
    DestroySingleObject(manager);
    // The context gives up its pointer before the settings object is destroyed, so later lookups
    // do not reach freed memory.
    SetManagerInContext(kPlayerSettings, nullptr);
    DestroySingleObject(settings);

    test::EnableCallLog(true);
    auto* plain = NewTestObject<AudioManager>();
    plain->AfterLoad(0);
    test::EnableCallLog(false);
    const auto methods = Methods(test::TakeCallLog());
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "System::setDSPBufferSize"), 0);
    DestroySingleObject(plain);

    auto* refused = NewTestObject<AudioManager>();
    refused->m_DSPBufferSize = 256;
    // A refused buffer size ends the start, unlike a refused speaker mode, which is just a
    // warning.
    test::InjectResult("System::setDSPBufferSize", kResultInvalidParam);
    LogCapture capture;
    EXPECT_FALSE(refused->StartAudioKit());
    EXPECT_EQ(capture.Count(std::string("FMOD failed to set DSP Buffer size ... ") + AudioKitErrorText(kResultInvalidParam)), 1u);
    DestroySingleObject(refused);
}

TEST_F(AudioManagerTest, VolumeNeedsTheKitAndAfterLoadResetsIt)
{
    // Without a kit the call has no effect, so the volume stays at its default of 1.
    m_Manager->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(m_Manager->GetVolume(), 1.0f);
    // Writing the field directly stands for a value read from the settings; AfterLoad then applies
    // it.
    m_Manager->m_Volume = 0.5f;
    m_Manager->AfterLoad(0);
    EXPECT_FLOAT_EQ(m_Manager->GetVolume(), 0.5f);
    m_Manager->SetVolume(0.25f);
    float volume = 0;
    // The master group is asked as well, to show that the new volume reached the kit and not just
    // the manager.
    m_Manager->GetMasterGroup()->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    // Loading again returns to 0.5, so a volume set at run time does not replace the stored
    // setting.
    m_Manager->AfterLoad(0);
    EXPECT_FLOAT_EQ(m_Manager->GetVolume(), 0.5f);

    m_Manager->SetPause(true);
    EXPECT_TRUE(m_Manager->GetPause());
}

TEST_F(AudioManagerTest, SpeakerModeChangeRestartsOnlyForAnotherMode)
{
    m_Manager->AfterLoad(0);
    test::EnableCallLog(true);
    // Mode 2 is the one already started, so the kit receives no call at all.
    m_Manager->SetSpeakerMode(2);
    EXPECT_EQ(test::TakeCallLog().size(), 0u);
    m_Manager->SetSpeakerMode(1);
    test::EnableCallLog(false);
    const auto log = Methods(test::TakeCallLog());
    ASSERT_FALSE(log.empty());
    // A change of mode closes and initialises the same kit system once each. System_Create must
    // not appear, because the system object is reused.
    EXPECT_EQ(std::count(log.begin(), log.end(), "System::close"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "System::init"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "System_Create"), 0);
    EXPECT_EQ(m_Manager->GetStartedSpeakerMode(), 1);
}

TEST_F(AudioManagerTest, RestartRecreatesClipSounds)
{
    m_Manager->AfterLoad(0);
    AudioClip* clip = NewWavClip(std::vector<float>(800, 0.5f));
    ASSERT_TRUE(clip->Reload());
    // The encoded bytes are given up once the sound exists. That is why the restart below cannot
    // rebuild this clip from memory.
    EXPECT_TRUE(clip->m_AudioData.Empty());
    // A copy of the handle taken before the restart, used afterwards to show that the old sound is
    // gone.
    Sound before = clip->GetSound();
    // A run-time clip has no file to reload from: the persistent manager says so.
    PathNamePersistentManager persistent(2);
    LogCapture log;
    m_Manager->RestartAudioKit();
    EXPECT_EQ(log.Count("Trying to reload asset from disk that is not stored on disk"), 1u);
    EXPECT_FALSE(clip->HasSound());
    unsigned length = 0;
    // The stale handle is reported as invalid by the kit rather than reaching another sound.
    EXPECT_EQ(before.getLength(&length, kTimeUnitPcm), kResultInvalidHandle);

    // Compressed in memory keeps its bytes, so a restart makes a new sound from them.
    AudioClip* kept = NewWavClip(std::vector<float>(800, 0.5f), kFormatPcm16, 1);
    kept->m_Type = 0; // an unlisted type: streamed from the bytes in memory
    ASSERT_TRUE(kept->Reload());
    Sound first = kept->GetSound();
    m_Manager->RestartAudioKit();
    EXPECT_TRUE(kept->HasSound());
    // Having a sound is not enough; a handle that differs from the earlier one proves it was
    // created again.
    EXPECT_FALSE(kept->GetSound() == first);
}

TEST_F(AudioManagerTest, SystemCallbackSelectsTheDefaultDeviceOnADeviceListChange)
{
    m_Manager->AfterLoad(0);
    System* system = m_Manager->GetAudioKitSystem();
    // A callback type of 1 is answered with success and does nothing more; type 0 is the
    // device-list change.
    EXPECT_EQ(AudioManager::SystemCallback(system, 1, nullptr, nullptr), kResultOk);
    test::EnableCallLog(true);
    EXPECT_EQ(AudioManager::SystemCallback(system, 0, nullptr, nullptr), kResultOk);
    test::EnableCallLog(false);
    const auto methods = Methods(test::TakeCallLog());
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "System::setDriver"), 1);

    // A failing driver selection is logged and its code is returned to the kit.
    test::InjectResult("System::setDriver", kResultInternal);
    LogCapture log;
    EXPECT_EQ(AudioManager::SystemCallback(system, 0, nullptr, nullptr), kResultInternal);
    EXPECT_EQ(log.Count(std::string("FMOD failed to initialize default device...(") + AudioKitErrorText(kResultInternal) + ")"), 1u);

    // An error from the earlier driver count is passed back in the same way.
    test::InjectResult("System::getNumDrivers", kResultInternal);
    EXPECT_EQ(AudioManager::SystemCallback(system, 0, nullptr, nullptr), kResultInternal);

    // Installed at start-up: the kit calls it from its update after a device-list change.
    test::TriggerDeviceListChange(system);
    test::EnableCallLog(true);
    // The change is noticed inside the kit's update, so the single System::setDriver call here
    // comes through the installed callback and not from a direct call.
    m_Manager->Update();
    test::EnableCallLog(false);
    const auto updated = Methods(test::TakeCallLog());
    EXPECT_EQ(std::count(updated.begin(), updated.end(), "System::setDriver"), 1);
}

TEST_F(AudioManagerTest, HooksRunUpdateAndFixedUpdate)
{
    // The hooks are plain function pointers without a manager argument, so they have to find the
    // manager themselves.
    InstallAudioManagerHooks();
    ASSERT_NE(GetPlayerLoopHooks().audioUpdate, nullptr);
    GetPlayerLoopHooks().audioUpdate(); // no kit yet: nothing
    m_Manager->AfterLoad(0);
    test::EnableCallLog(true);
    GetPlayerLoopHooks().audioFixedUpdate();
    GetPlayerLoopHooks().audioUpdate();
    test::EnableCallLog(false);
    // One fixed and one normal step together give one kit update, which therefore belongs to the
    // normal step.
    EXPECT_EQ(Methods(test::TakeCallLog()), (std::vector<std::string>{"System::update"}));
    // Empty hooks are put back so that no later case calls into the audio manager through them.
    SetPlayerLoopHooks(PlayerLoopHooks{});
}

TEST_F(AudioManagerTest, Microphone)
{
    EXPECT_TRUE(m_Manager->GetRecordDevices().empty()); // no kit
    m_Manager->AfterLoad(0);
    test::RecordDriver mic;
    mic.name = "Mic";
    test::RecordDriver eight = mic;
    eight.caps = kCapsOutput8Bit;
    test::RecordDriver mic3 = mic;
    mic3.caps = kCapsOutput24Bit;
    test::SetRecordDrivers({mic, eight, mic3});
    // Equal names are told apart by a running number from the second one on, and the position in
    // this list is the device ID.
    EXPECT_EQ(m_Manager->GetRecordDevices(), (std::vector<std::string>{"Mic", "Mic 1", "Mic 2"}));
    EXPECT_EQ(m_Manager->GetRecordDeviceID("Mic 2"), 2);
    // An unknown name gives 0, the same ID as the first device.
    EXPECT_EQ(m_Manager->GetRecordDeviceID("nobody"), 0);

    {
        LogCapture log;
        // The last two arguments are the length in seconds and the rate. A zero in either one is
        // rejected with its own message and an empty reference.
        EXPECT_EQ(m_Manager->StartRecord(0, false, 0, 8000).GetInstanceID(), 0);
        EXPECT_EQ(m_Manager->StartRecord(0, false, 1, 0).GetInstanceID(), 0);
        EXPECT_EQ(log.Count("Length of the recording must be greater than zero (0)"), 1u);
        EXPECT_EQ(log.Count("Frequency must be greater than zero (0)"), 1u);
        // 64-bit length: this would wrap in 32 bits.
        EXPECT_EQ(m_Manager->StartRecord(0, false, 100000, 48000).GetInstanceID(), 0);
        // 100000 seconds at 48000 Hz are 4,800,000,000 frames, above the 4,294,967,295 that 32
        // bits hold. Wrapped, they would pass as 505,032,704 frames.
        EXPECT_EQ(log.Count("Failed to create sound clip for recording. result=37 (" +
                            std::string(AudioKitErrorText(37)) + ")"),
                  1u);
    }

    struct FormatCase
    {
        int caps;
        int format;
        int bits;
    };
    // A single capability selects its own format. With none the clip becomes 16-bit, and where
    // 16-bit and 8-bit are both offered 16-bit wins.
    const FormatCase formats[] = {{kCapsOutput8Bit, 1, 8},  {kCapsOutput24Bit, 3, 24}, {kCapsOutputFloat, 5, 32},
                                  {0, 2, 16},                {kCapsOutput16Bit | kCapsOutput8Bit, 2, 16}};
    for (const FormatCase& f : formats)
    {
        SCOPED_TRACE(f.caps);
        test::RecordDriver driver;
        driver.caps = f.caps;
        test::SetRecordDrivers({driver});
        PPtr<AudioClip> pptr = m_Manager->StartRecord(0, true, 1, 8000);
        AudioClip* clip = pptr.Resolve();
        ASSERT_NE(clip, nullptr);
        // The clip joins the fixture's list, because the manager returns a reference and leaves
        // the clip alive after the recording ends.
        m_Clips.push_back(clip);
        EXPECT_STREQ(clip->GetName(), "Microphone");
        EXPECT_EQ(clip->m_Format, f.format);
        EXPECT_EQ(clip->GetBitsPerSample(), f.bits);
        // One second at 8000 Hz gives 8000 samples, whatever the format.
        EXPECT_EQ(clip->GetSampleCount(), 8000u);
        EXPECT_TRUE(m_Manager->IsRecording(0));
        EXPECT_TRUE(m_Manager->EndRecord(0));
    }

    // The recording position advances with the mix.
    test::RecordDriver driver;
    test::SetRecordDrivers({driver});
    PPtr<AudioClip> pptr = m_Manager->StartRecord(0, true, 1, 8000);
    ASSERT_NE(pptr.GetInstanceID(), 0);
    m_Clips.push_back(pptr.Resolve());
    // Read before mixing, as the check compares two positions and does not rely on a fixed one.
    const unsigned before = m_Manager->GetRecordPosition(0);
    test::Mix(m_Manager->GetAudioKitSystem(), 4);
    EXPECT_GT(m_Manager->GetRecordPosition(0), before);
    m_Manager->EndRecord(0);

    LogCapture log;
    driver.refuseStart = true;
    test::SetRecordDrivers({driver});
    EXPECT_EQ(m_Manager->StartRecord(0, false, 1, 8000).GetInstanceID(), 0);
    EXPECT_EQ(log.Count("Starting Microphone failed. result=48 (" + std::string(AudioKitErrorText(48)) + ")"), 1u);
    // The driver still refuses to start as well, but the capabilities are asked first, so this
    // message appears instead of the one above.
    driver.refuseCaps = true;
    test::SetRecordDrivers({driver});
    EXPECT_EQ(m_Manager->StartRecord(0, false, 1, 8000).GetInstanceID(), 0);
    int minimum = 0, maximum = 0;
    m_Manager->GetRecordDeviceCaps(0, &minimum, &maximum);
    // Two entries: one from the recording attempt and one from the direct capability query.
    EXPECT_EQ(log.Count("Failed to get record driver caps. result=48 (" + std::string(AudioKitErrorText(48)) + ")"), 2u);

    // Withdrawn microphone grant.
    test::SetRecordDrivers({test::RecordDriver{}});
    // Clearing bit 2 takes away the microphone grant. Listing and recording then behave as if
    // there were no device, although one is present.
    GetUserAuthorizationManager().SetAuthorizationMask(UserAuthorizationManager::kAllModesGranted & ~2);
    EXPECT_TRUE(m_Manager->GetRecordDevices().empty());
    EXPECT_EQ(m_Manager->StartRecord(0, false, 1, 8000).GetInstanceID(), 0);
    // The mask belongs to a shared object, so it has to be restored for the cases that follow.
    GetUserAuthorizationManager().SetAuthorizationMask(UserAuthorizationManager::kAllModesGranted);
}

TEST_F(AudioManagerTest, SettingsTypeTreeAndRoundTrip)
{
    TypeTree tree;
    GenerateTypeTree(*m_Manager, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "AudioManager");
    std::vector<std::string> names;
    std::vector<const TypeTree*> children;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name);
        // The pointers stay valid because the tree is not changed after this loop.
        children.push_back(&child);
    }
    // Names and order are both part of the stored layout. Some names contain blanks and differ
    // from the member names, so renaming a member must not change them here.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Volume", "Rolloff Scale", "m_SpeedOfSound", "Doppler Factor",
                                               "Default Speaker Mode", "m_DSPBufferSize"}));
    EXPECT_EQ(children[0]->m_MetaFlag & 2048, 2048);
    // The speaker mode and the buffer size are written under different type names, SInt32 and int.
    EXPECT_EQ(children[4]->m_Type, "SInt32");
    EXPECT_EQ(children[5]->m_Type, "int");
}

TEST_F(AudioManagerTest, SoundServicesAdjustStreamsRetryUnknownFormatsAndFailSilently)
{
    EXPECT_TRUE(m_Manager->CreateSound("x", nullptr, kModeCreateSample, false) == Sound{}); // no kit
    m_Manager->AfterLoad(0);
    const std::vector<float> samples(400, 0.25f);
    const std::vector<uint8_t> wav = EncodeWavFromFloat(samples.data(), 400, 1, 8000, kFormatPcm16);
    const unsigned memory = kModeOpenMemory | kModeSoftware | kMode2D;

    CreateSoundInfo info{};
    info.cbsize = kCreateSoundInfoSize;
    info.length = static_cast<unsigned>(wav.size());
    info.suggestedsoundtype = kSoundTypeMpeg;
    Sound streamed = m_Manager->CreateSound(reinterpret_cast<const char*>(wav.data()), &info, memory | kModeCreateStream, false);
    // For a stream the manager rewrites the MPEG hint in the caller's own structure, so a caller
    // that reuses the structure has to set the type again.
    EXPECT_EQ(info.suggestedsoundtype, kSoundTypeAudioQueue);
    EXPECT_EQ(info.audioqueuepolicy, 1);
    EXPECT_FALSE(streamed == Sound{});
    unsigned mode = 0;
    streamed.getMode(&mode);
    // The mode passed in names no loop setting; the created sound must have looping off.
    EXPECT_EQ(mode & (kModeLoopOff | kModeLoopNormal), kModeLoopOff);
    info.suggestedsoundtype = kSoundTypeWav;
    // The last argument decides the queue policy: false gave 1 above, and true gives 0.
    m_Manager->CreateSound(reinterpret_cast<const char*>(wav.data()), &info, memory | kModeCreateStream, true);
    EXPECT_EQ(info.audioqueuepolicy, 0);

    // An unsupported format is tried once more as MPEG.
    test::InjectResult("System::createSound", kResultFormat);
    info.suggestedsoundtype = kSoundTypeWav;
    test::EnableCallLog(true);
    Sound retried = m_Manager->CreateSound(reinterpret_cast<const char*>(wav.data()), &info, memory, false);
    test::EnableCallLog(false);
    const auto methods = Methods(test::TakeCallLog());
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "System::createSound"), 2);
    // The second attempt leaves its MPEG hint behind in the caller's structure, in place of the
    // WAV hint set before the call.
    EXPECT_EQ(info.suggestedsoundtype, kSoundTypeMpeg);
    (void)retried;

    // Failures store the kit's error and log nothing.
    LogCapture log;
    // Four arbitrary bytes with a matching length form no sound the kit can read, so the retry
    // fails as well.
    CreateSoundInfo broken{};
    broken.cbsize = kCreateSoundInfoSize;
    broken.length = 4;
    EXPECT_TRUE(m_Manager->CreateSound("\x01\x02\x03\x04", &broken, memory, false) == Sound{});
    EXPECT_NE(m_Manager->GetLastErrorCode(), kResultOk);
    test::InjectResult("System::playSound", kResultNoFreeChannel);
    // A failed play returns an empty channel, and the reason is available from the last error code
    // alone.
    EXPECT_TRUE(m_Manager->PlaySound(streamed, true) == Channel{});
    EXPECT_EQ(m_Manager->GetLastErrorCode(), kResultNoFreeChannel);
    EXPECT_EQ(log.Count(), 0u);
}

/*
 * Checks that a reverb zone's fields, its chosen preset and the reverb it owns in the kit stay in
 * step. A preset fills the zone's fields, and a later push sends either the preset's table row or,
 * for the user preset, the fields themselves. The cases follow this path through setters,
 * load-time clamping, enabling and disabling, manager updates and a kit restart. What the kit
 * really holds is read back from it and compared with the zone and the preset table.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

using namespace audiokit;

namespace
{
class AudioReverbZoneTest : public AudioSceneTest
{
protected:
    AudioReverbZone* NewZone(const char* name = "Zone")
    {
        Tovak::GameObject* gameObject = Track(CreateGameObject(name, "Transform", "AudioReverbZone", nullptr));
        return gameObject->QueryComponent<AudioReverbZone>();
    }
    static ReverbProperties KitProperties(AudioReverbZone& zone)
    {
        ReverbProperties properties;
        // A room value outside the zone's range of -10000 to 0 is stored first, so a read that
        // fills nothing cannot look like a real result.
        properties.room = 12345;
        zone.GetKitReverb().getProperties(&properties);
        return properties;
    }
};
} // namespace

TEST_F(AudioReverbZoneTest, ConstructionCopiesPresetOneIntoTheFields)
{
    AudioReverbZone* zone = NewZone();
    EXPECT_EQ(zone->GetClassID(), 167);
    EXPECT_EQ(zone->m_MinDistance, 10.0f);
    EXPECT_EQ(zone->m_MaxDistance, 15.0f);
    EXPECT_EQ(zone->m_ReverbPreset, 1);
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_EQ(zone->m_RoomHF, -100);
    EXPECT_EQ(zone->m_RoomLF, 0);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 1.49f);
    EXPECT_FLOAT_EQ(zone->m_DecayHFRatio, 0.83f);
    EXPECT_EQ(zone->m_Reflections, -2602);
    EXPECT_FLOAT_EQ(zone->m_ReflectionsDelay, 0.007f);
    EXPECT_EQ(zone->m_Reverb, 200);
    EXPECT_FLOAT_EQ(zone->m_ReverbDelay, 0.011f);
    EXPECT_EQ(zone->m_HFReference, 5000.0f);
    EXPECT_EQ(zone->m_RoomRolloffFactor, 0.0f);
    EXPECT_EQ(zone->m_Diffusion, 100.0f);
    EXPECT_EQ(zone->m_Density, 100.0f);
    EXPECT_EQ(zone->m_LFReference, 250.0f);
    // Enabled on an active object: an active kit reverb placed with the radii.
    ASSERT_TRUE(zone->HasKitReverb());
    bool active = false;
    zone->GetKitReverb().getActive(&active);
    EXPECT_TRUE(active);
    Vector position{1, 1, 1};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    zone->GetKitReverb().get3DAttributes(&position, &minDistance, &maxDistance);
    EXPECT_EQ(minDistance, 10.0f);
    EXPECT_EQ(maxDistance, 15.0f);
    // The kit's environment comes from the preset's table row; the zone has no such field of its
    // own to compare.
    EXPECT_EQ(KitProperties(*zone).environment, kReverbPresets[1].environment);
}

TEST_F(AudioReverbZoneTest, PresetsFieldsAndTheKitReverb)
{
    // Preset 4: its row in the fields at once, room roll-off cleared; the kit at the next push.
    AudioReverbZone* zone = NewZone();
    // A value other than 0 is needed here, or the clearing by the preset would not show.
    zone->m_RoomRolloffFactor = 3.0f;
    zone->SetReverbPreset(4);
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_EQ(zone->m_RoomHF, -1200);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 1.49f);
    EXPECT_EQ(zone->m_Density, 60.0f);
    EXPECT_EQ(zone->m_RoomRolloffFactor, 0.0f);
    // The kit still holds preset 1, because choosing a preset changes the fields without a push.
    EXPECT_EQ(KitProperties(*zone).environment, kReverbPresets[1].environment);
    // This setter pushes the whole property set and not just the distance, so preset 4 arrives
    // with it.
    zone->SetMinDistance(2.0f);
    EXPECT_EQ(KitProperties(*zone).environment, kReverbPresets[4].environment);
    EXPECT_EQ(KitProperties(*zone).density, 60.0f);

    // The same preset again changes nothing, not even fields a script set.
    zone->m_Room = -5;
    zone->SetReverbPreset(4);
    EXPECT_EQ(zone->m_Room, -5);

    // A table preset keeps a script's field away from the kit; the user preset sends it at once.
    zone->SetReverbPreset(1);
    zone->SetRoom(-4321);
    EXPECT_EQ(zone->m_Room, -4321);
    // The zone keeps -4321 while the kit keeps the table's room value: the field is stored, but
    // the push sends the row of preset 1.
    EXPECT_EQ(KitProperties(*zone).room, kReverbPresets[1].room);
    zone->SetReverbPreset(27);
    EXPECT_EQ(zone->m_Room, -4321) << "the user preset keeps the fields";
    zone->SetRoom(-2000);
    const ReverbProperties user = KitProperties(*zone);
    EXPECT_EQ(user.room, -2000);
    // The user preset has no table row, so the environment goes out as -1 and the values without a
    // zone field get fixed numbers.
    EXPECT_EQ(user.environment, -1);
    EXPECT_EQ(user.flags, 0x33fu);
    EXPECT_FLOAT_EQ(user.modulationTime, 0.25f);

    // A negative preset is the user preset: the fields go to the kit unchanged.
    zone->SetReverbPreset(-1);
    EXPECT_EQ(zone->m_Room, -2000);
    zone->SetRoomHF(-300);
    EXPECT_EQ(KitProperties(*zone).room, -2000);
    EXPECT_EQ(KitProperties(*zone).roomHF, -300);
}

TEST_F(AudioReverbZoneTest, ClampsOfSettersAndLoading)
{
    AudioReverbZone* zone = NewZone();
    // The minimum is still 10, so a maximum of 4 is raised to 10.
    zone->SetMaxDistance(4.0f);
    EXPECT_EQ(zone->m_MaxDistance, 10.0f) << "max below min becomes min";
    zone->SetHFReference(500.0f);
    EXPECT_EQ(zone->m_HFReference, 1000.0f);

    // One field with a value outside its range and the value expected after loading. Exactly one
    // of the two member pointers is set, and double holds both the int and the float values
    // exactly enough.
    struct Case
    {
        const char* field;
        int AudioReverbZone::*intField;
        float AudioReverbZone::*floatField;
        double set;
        double expected;
    };
    // The rows cover the upper or the lower limit of each field; for example, a roomHF of -20000
    // becomes -10000 and a decay of 0.01 becomes 0.1.
    const Case cases[] = {
        {"min", nullptr, &AudioReverbZone::m_MinDistance, -3, 0},
        {"room", &AudioReverbZone::m_Room, nullptr, 5, 0},
        {"roomHF", &AudioReverbZone::m_RoomHF, nullptr, -20000, -10000},
        {"roomLF", &AudioReverbZone::m_RoomLF, nullptr, 1, 0},
        {"reflections", &AudioReverbZone::m_Reflections, nullptr, 1001, 1000},
        {"reverb", &AudioReverbZone::m_Reverb, nullptr, 2500, 2000},
        {"decay", nullptr, &AudioReverbZone::m_DecayTime, 0.01, 0.1},
        {"decayHF", nullptr, &AudioReverbZone::m_DecayHFRatio, 3, 2},
        {"reflectionsDelay", nullptr, &AudioReverbZone::m_ReflectionsDelay, 0.5, 0.3},
        {"reverbDelay", nullptr, &AudioReverbZone::m_ReverbDelay, 0.2, 0.1},
        {"hfReference", nullptr, &AudioReverbZone::m_HFReference, 20, 1000},
        {"rolloff", nullptr, &AudioReverbZone::m_RoomRolloffFactor, 11, 10},
        {"diffusion", nullptr, &AudioReverbZone::m_Diffusion, -1, 0},
        {"density", nullptr, &AudioReverbZone::m_Density, 101, 100},
        {"lfReference", nullptr, &AudioReverbZone::m_LFReference, 5000, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        // Each row gets a zone of its own, so the other fields keep their valid preset values and
        // a failure points to one field.
        AudioReverbZone* loaded = NewZone(c.field);
        if (c.intField != nullptr)
            loaded->*c.intField = static_cast<int>(c.set);
        else
            loaded->*c.floatField = static_cast<float>(c.set);
        // The field was written without its setter, as loading would do, so the clamp has to come
        // from this call.
        loaded->CheckConsistency();
        if (c.intField != nullptr)
            EXPECT_EQ(loaded->*c.intField, static_cast<int>(c.expected));
        else
            EXPECT_FLOAT_EQ(loaded->*c.floatField, static_cast<float>(c.expected));
    }
}

TEST_F(AudioReverbZoneTest, DisablingKeepsOneInactiveReverbAndTheZoneFollowsItsObject)
{
    test::EnableCallLog(true);
    AudioReverbZone* zone = NewZone();
    // This handle is kept for the whole case: the same kit reverb must survive disabling and
    // enabling.
    Reverb reverb = zone->GetKitReverb();
    zone->SetEnabled(false);
    bool active = true;
    reverb.getActive(&active);
    EXPECT_FALSE(active);
    zone->SetEnabled(true);
    EXPECT_EQ(zone->GetKitReverb(), reverb);
    reverb.getActive(&active);
    EXPECT_TRUE(active);
    // Two enables but one creation: disabling switches the reverb off and does not release it.
    EXPECT_EQ(Count(test::TakeCallLog(), "System::createReverb"), 1);

    Transform* transform = zone->GetGameObject()->QueryComponent<Transform>();
    // Two different positions show that every update follows the object and not just the first
    // one.
    for (float x : {1.0f, 2.5f})
    {
        transform->SetPosition(Vector3f(x, 0.0f, -x));
        m_Manager->Update();
        Vector position;
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        reverb.get3DAttributes(&position, &minDistance, &maxDistance);
        EXPECT_EQ(position.x, x);
        EXPECT_EQ(position.z, -x);
    }
    // Out of the list: no more updates.
    zone->SetEnabled(false);
    transform->SetPosition(Vector3f(9.0f, 0.0f, 0.0f));
    m_Manager->Update();
    Vector position;
    reverb.get3DAttributes(&position, nullptr, nullptr);
    // The position stays at the last one sent while enabled, 2.5, and not the 9 set afterwards.
    EXPECT_EQ(position.x, 2.5f);
    test::EnableCallLog(false);
}

TEST_F(AudioReverbZoneTest, RestartRecreatesTheReverbsOfListedZonesOnly)
{
    AudioReverbZone* listed = NewZone("Listed");
    AudioReverbZone* disabled = NewZone("Disabled");
    disabled->SetEnabled(false);
    // The disabled zone does own a reverb before the restart, so its loss below is caused by the
    // restart.
    ASSERT_TRUE(disabled->HasKitReverb());
    m_Manager->RestartAudioKit();
    EXPECT_TRUE(listed->HasKitReverb());
    EXPECT_FALSE(disabled->HasKitReverb());
    bool active = false;
    listed->GetKitReverb().getActive(&active);
    EXPECT_TRUE(active);
    EXPECT_EQ(KitProperties(*listed).environment, kReverbPresets[1].environment);
}

TEST_F(AudioReverbZoneTest, AKitRefusalIsLoggedAndLeavesNoReverb)
{
    LogCapture log;
    // Injected before the zone exists, because creating it on an active object enables it and asks
    // for the reverb at once.
    test::InjectResult("System::createReverb", kResultInternal);
    AudioReverbZone* zone = NewZone();
    EXPECT_FALSE(zone->HasKitReverb());
    EXPECT_EQ(log.Count(AudioKitErrorText(kResultInternal)), 1u);
    // Setters must cope with a zone that has no kit reverb: the field is stored and nothing is
    // sent.
    zone->SetRoom(-10); // nothing to push
    // The next enable tries again.
    zone->SetEnabled(false);
    zone->SetEnabled(true);
    EXPECT_TRUE(zone->HasKitReverb());
}

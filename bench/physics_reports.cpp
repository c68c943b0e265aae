// Contact reports of resting boxes. 500 boxes resting on a floor, each with a script whose
// OnCollisionStay takes the Collision: a fixed step with them as receivers (report group 2, one
// managed Collision per receiver and step) against the same scene in group 0 (no reports), and
// group 0 against the same step with report generation switched off in the kit.
// Counters: record_us (the cost of one record with its message and Collision), and
// report_overhead_ratio (group 0 over reports off; target at most 1.1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/PhysicsScriptingSupport.h"

namespace
{
// The grid in the constructor is sized by hand for this count; 23 columns and 500 boxes fill 22
// rows, the last one partly.
constexpr int kBoxes = 500;
constexpr int kSteps = 50;

const char* const kSource = R"(
using TovakEngine;
public class Resting : MonoBehaviour
{
    public static int stays;
    void OnCollisionStay(Collision collision) { stays += collision.contacts.Length > 0 ? 1 : 0; }
}
)";

// Scene and script state shared by the measurements. Construction loads the script class before
// any object is made, because each box needs an instance of it. If loading fails, manager and
// floor stay null and bodies stays empty, so a caller must check error before using anything else.
struct RestingFixture
{
    MonoBehaviourTesting::Scripts scripts;
    PhysicsManager* manager = nullptr;
    std::vector<Rigidbody*> bodies;
    NxActor* floor = nullptr;
    std::string error;

    RestingFixture()
    {
        if (!scripts.Load(kSource))
        {
            error = "the script assembly did not load";
            return;
        }
        manager = StartPhysicsForScripts();
        Tovak::GameObject* ground = Make(Vector3f(0, -0.5f, 0), Vector3f(100, 1, 100), false);
        // The ground has no Rigidbody to ask for its actor, so the actor is reached through the
        // collider's shape.
        floor = &static_cast<BoxCollider*>(ground->QueryComponentByClassID(BoxCollider::GetClassIDStatic()))
                     ->GetShape()
                     ->getActor();
        for (int i = 0; i < kBoxes; ++i)
        {
            // Centres lie 2 apart at scale 1, which keeps neighbours from touching. Box 0 goes to
            // x = -22, z = -22; box 499 has column 16 and row 21, so x = 10, z = 20.
            Tovak::GameObject* box = Make(Vector3f(2.0f * (i % 23) - 22.0f, 0.5f, 2.0f * (i / 23) - 22.0f),
                                          Vector3f(1, 1, 1), true);
            bodies.push_back(static_cast<Rigidbody*>(box->QueryComponentByClassID(Rigidbody::GetClassIDStatic())));
        }
        // Settle them.
        for (int step = 0; step < 100; ++step)
            manager->FixedSimulationStep();
    }

    // Builds the components in order and activates the object last, once all of them are attached.
    // withScript decides the Rigidbody as well as the script, so passing false gives a collider
    // without a body, as the floor needs.
    Tovak::GameObject* Make(const Vector3f& position, const Vector3f& scale, bool withScript)
    {
        auto* gameObject = static_cast<Tovak::GameObject*>(
            CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->ResetDefaults();
        auto add = [&](int classID) {
            auto* component =
                static_cast<Tovak::Component*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->AddComponentInternal(*component);
            component->ResetDefaults();
            return component;
        };
        static_cast<Transform*>(add(Transform::GetClassIDStatic()))
            ->SetLocalTRS(position, Quaternionf(0, 0, 0, 1), scale);
        if (withScript)
        {
            gameObject->AddComponentInternal(*scripts.NewBehaviour("Resting"));
            add(Rigidbody::GetClassIDStatic());
        }
        add(BoxCollider::GetClassIDStatic());
        gameObject->Activate();
        return gameObject;
    }

    // Reads the static field straight from the class's data in the current domain. The script only
    // ever adds to it, so a count for one step is the difference of two reads.
    int Stays()
    {
        MonoClass* klass = scripts.Class("", "Resting");
        int value = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, "stays"), &value);
        return value;
    }

    // The report group of every actor; 0 makes no reports.
    void SetGroups(NxActorGroup group)
    {
        floor->setGroup(group);
        for (Rigidbody* body : bodies)
            body->GetActor()->setGroup(group);
    }

    // Times three rounds of 50 steps and returns the lowest mean, which drops rounds slowed by
    // other activity on the machine. Each call moves the scene on by 150 steps.
    double SecondsPerStep()
    {
        double best = 0.0;
        for (int round = 0; round < 3; ++round)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int step = 0; step < kSteps; ++step)
                manager->FixedSimulationStep();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kSteps;
            // The first round must seed best; its initial 0.0 would otherwise win every
            // comparison.
            best = round == 0 ? seconds : std::min(best, seconds);
        }
        return best;
    }
};

RestingFixture& Fixture()
{
    static RestingFixture fixture;
    return fixture;
}

void BM_RestingContactReports(benchmark::State& state)
{
    RestingFixture& fixture = Fixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    auto* scene = static_cast<BulletScene*>(GetPhysicsScene());
    double receivers = 0.0;
    double silent = 0.0;
    double off = 0.0;
    int stays = 0;
    for (auto _ : state)
    {
        fixture.SetGroups(2);
        // This step follows the group change and is left out of the count; only the next one lies
        // between the two reads.
        fixture.manager->FixedSimulationStep();
        const int before = fixture.Stays();
        fixture.manager->FixedSimulationStep();
        stays = fixture.Stays() - before;
        receivers = fixture.SecondsPerStep();
        fixture.SetGroups(0);
        silent = fixture.SecondsPerStep();
        // The group stays 0 here, so this run differs from the previous one only in the switch.
        // Reports are turned on again afterwards, since the scene outlives the iteration.
        scene->SetReportsEnabled(false);
        off = fixture.SecondsPerStep();
        scene->SetReportsEnabled(true);
        // The reported time is the mean step with receivers, not the length of the whole
        // iteration.
        state.SetIterationTime(receivers);
    }
    // The records of one step, as the scripts counted them.
    const double perStep = static_cast<double>(stays);
    state.counters["records_per_step"] = perStep;
    state.counters["receivers_ms_per_step"] = receivers * 1e3;
    state.counters["group0_ms_per_step"] = silent * 1e3;
    state.counters["reports_off_ms_per_step"] = off * 1e3;
    // With 3 ms for receivers, 1 ms for group 0 and 500 records, this gives 0.002 / 500 * 1e6 = 4
    // microseconds. No records gives 0 instead of a division by zero.
    state.counters["record_us"] = perStep > 0.0 ? (receivers - silent) / perStep * 1e6 : 0.0;
    state.counters["report_overhead_ratio"] = off > 0.0 ? silent / off : 0.0;
}
// One iteration is enough because it already averages many steps; the results are overwritten, not
// summed, so further iterations would leave only the last one's counters.
BENCHMARK(BM_RestingContactReports)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

/*
 * Gathers the world x and y of tappable objects from built scene descriptions and turns them into
 * a text list. Add can run for one description after another: it picks candidates by managed
 * class, resolves each to a path and a position, and appends to m_Entries, while m_Names keeps
 * each output name single across all calls. Text formats the entries in the order they were added,
 * and Write puts that text into a file.
 */
#include "tools/DataBuilder/E2EPositions.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SceneContentRules.h"
#include "tools/DataBuilder/SceneDescription.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
// Null on either side counts as no match, so callers can pass unchecked pointers; an instance of a
// derived class matches too.
bool IsA(MonoObject* instance, MonoClass* klass)
{
    return instance != nullptr && klass != nullptr && mono_object_isinst(instance, klass) != nullptr;
}
} // namespace

void E2EPositions::Add(const SceneDescription& description, const std::string& levelName, BuilderScriptHost& scripts)
{
    MonoClass* buttonClass = scripts.FindClass("AuiButton");
    MonoClass* markerClass = scripts.FindClass("MapMarker");
    MonoClass* guideClass = scripts.FindClass("FirstRunGuide");
    // May hold one object twice, say a button that is also a guide target; the name check below
    // drops the repeat.
    std::vector<const Tovak::GameObject*> tapped;
    for (Tovak::GameObject* gameObject : description.GetGameObjects())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            auto* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
            MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
            if (IsA(instance, buttonClass) || IsA(instance, markerClass))
                tapped.push_back(gameObject);
            if (!IsA(instance, guideClass))
                continue;
            auto* targets = reinterpret_cast<MonoArray*>(ScriptFieldObject(instance, "tapTargets"));
            // A null array ends the loop before its length is read, and null elements are skipped.
            for (size_t k = 0; targets != nullptr && k < mono_array_length(targets); ++k)
                if (auto* target = ScriptingObjectToObject<Tovak::GameObject>(mono_array_get(targets, MonoObject*, k)))
                    tapped.push_back(target);
        }
    for (const Tovak::GameObject* gameObject : tapped)
    {
        const std::string path = description.PathOf(gameObject);
        Transform* transform = const_cast<Tovak::GameObject*>(gameObject)->QueryComponent<Transform>();
        if (path.empty() || transform == nullptr)
            continue;
        const std::string name = levelName.empty() ? path : levelName + "/" + path;
        // Two objects of one path: the first, as a search by path finds it.
        if (!m_Names.insert(name).second)
            continue;
        const Vector3f at = transform->GetPosition();
        m_Entries.push_back({name, at.x, at.y});
    }
}

std::string E2EPositions::Text() const
{
    std::string text = "# design positions of the buttons, guide targets and marker prototypes: <name> <x> <y>\n";
    for (const Entry& entry : m_Entries)
    {
        char numbers[64];
        // At most six significant digits, so 12.5 and -3 become " 12.5 -3"; two floats in this
        // form stay well inside 64 characters.
        std::snprintf(numbers, sizeof(numbers), " %g %g\n", entry.x, entry.y);
        text += entry.name + numbers;
    }
    return text;
}

bool E2EPositions::Write(const std::string& dataFolder, std::string& error) const
{
    const std::string path = (std::filesystem::path(DemoBundleFolder(dataFolder)) / "e2e-positions.txt").string();
    std::ofstream file(path, std::ios::binary);
    file << Text();
    // A stream that failed to open fails here as well, so one test after the flush covers opening
    // and writing.
    if (!file.flush())
    {
        error = "could not write " + path;
        return false;
    }
    return true;
}

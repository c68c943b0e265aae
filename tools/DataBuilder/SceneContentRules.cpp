/*
 * Checks a built scene or prefab for content that would not draw or respond as described.
 * CheckSceneContentRules takes the classes and names it needs from the game assembly, then walks
 * the description's objects once, testing sprites, texts and children on the spot and noting where
 * the controller, the TouchInput and the UI camera are. Rules that relate those three are tested
 * after the walk, since their objects can come in any order. The description must be built first,
 * because the checks read live components and script instances. The first broken rule ends the
 * check.
 */
#include "tools/DataBuilder/SceneContentRules.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/SceneDescription.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// Climbs from the instance's own class to its bases until the name is found. The field must be of
// a reference type, because its value is read into an object pointer; the instance must not be
// null.
MonoObject* ScriptFieldObject(MonoObject* instance, const char* name)
{
    MonoClassField* field = nullptr;
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr && field == nullptr;
         klass = mono_class_get_parent(klass))
        field = mono_class_get_field_from_name(klass, name);
    MonoObject* value = nullptr;
    if (field != nullptr)
        mono_field_get_value(instance, field, &value);
    return value;
}

namespace
{

// True for derived classes too, so a button whose class derives from the sprite class passes both
// tests.
bool IsA(MonoObject* instance, MonoClass* klass)
{
    return instance != nullptr && klass != nullptr && mono_object_isinst(instance, klass) != nullptr;
}

// The sprite's states: each a material on the sprite shader; a button has at least two.
bool CheckSprite(MonoObject* sprite, bool button, const std::string& where, const std::string& spriteShader,
                 std::string& error)
{
    // A missing or null array counts as 0 states. That passes for a plain sprite, whose loop then
    // has nothing to test, but fails for a button.
    auto* materials = reinterpret_cast<MonoArray*>(ScriptFieldObject(sprite, "materials"));
    const size_t count = materials != nullptr ? mono_array_length(materials) : 0;
    if (button && count < 2)
    {
        error = where + "AuiButton: a button needs 2 or more states, this one has " + std::to_string(count) +
                " (it would never be registered)";
        return false;
    }
    for (size_t k = 0; k < count; ++k)
    {
        auto* material = ScriptingObjectToObject<Tovak::Material>(mono_array_get(materials, MonoObject*, k));
        if (material == nullptr)
        {
            error = where + "state " + std::to_string(k) + " has no material";
            return false;
        }
        Shader* shader = material->GetShader();
        // The shader is compared by name, and a material without a shader fails the same way as
        // one on another shader.
        if (shader == nullptr || spriteShader != shader->GetName())
        {
            error = where + "state " + std::to_string(k) + "'s material '" + material->GetName() +
                    "' is not on the sprite shader " + spriteShader + " (it would draw a zero-size quad)";
            return false;
        }
    }
    return true;
}
} // namespace

bool CheckSceneContentRules(const SceneDescription& description, BuilderScriptHost& scripts, std::string& error)
{
    MonoClass* spriteClass = scripts.FindClass("SpriteView");
    MonoClass* buttonClass = scripts.FindClass("AuiButton");
    MonoClass* controllerClass = scripts.FindClass("SceneBase");
    MonoClass* touchClass = scripts.FindClass("TouchInput");
    const std::string spriteShader = scripts.GetRegistryText("SpriteShaderName");
    const std::string uiCameraName = scripts.GetRegistryText("UiCameraName");
    // A missing class or name is an error, because IsA answers false for a null class and the
    // rules would then pass without testing anything.
    if (spriteClass == nullptr || buttonClass == nullptr || controllerClass == nullptr || touchClass == nullptr ||
        spriteShader.empty() || uiCameraName.empty())
    {
        error = description.GetSource() + ": the game assembly lacks the classes or names the content rules check";
        return false;
    }
    const std::string source = description.GetSource() + ": ";
    std::string controllerPath, touchPath, cameraPath;
    const Tovak::GameObject* controllerObject = nullptr;
    const Tovak::GameObject* touchObject = nullptr;
    for (Tovak::GameObject* gameObject : description.GetGameObjects())
    {
        const std::string path = description.PathOf(gameObject);
        const std::string where = source + path + ": ";
        // A prefab may hold an object of this name; the limit of one applies to scenes.
        if (gameObject->GetName() == uiCameraName && !description.IsPrefab())
        {
            if (!cameraPath.empty())
            {
                error = where + "a second UI camera (the scene has '" + cameraPath + "')";
                return false;
            }
            cameraPath = path;
        }
        bool sprite = false;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            auto* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
            // Native components and behaviours without an instance give null and are skipped here.
            MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
            if (instance == nullptr)
                continue;
            if (IsA(instance, spriteClass))
            {
                sprite = true;
                if (!CheckSprite(instance, IsA(instance, buttonClass), where, spriteShader, error))
                    return false;
            }
            // The controller and TouchInput rules are for scenes. With a prefab controllerObject
            // stays null, so the two tests after the walk do not apply either.
            if (description.IsPrefab())
                continue;
            if (IsA(instance, controllerClass))
            {
                // The main level carries its two modes' controllers on one object, one enabled at a time.
                if (!controllerPath.empty() && controllerPath != path)
                {
                    error = where + "a second scene controller (the scene has one on '" + controllerPath + "')";
                    return false;
                }
                // Paths are unique within a description, so comparing them tells whether a second
                // controller sits on the same object.
                controllerPath = path;
                controllerObject = gameObject;
            }
            if (IsA(instance, touchClass))
            {
                // Unlike controllers, two TouchInputs are refused even on one object.
                if (!touchPath.empty())
                {
                    error = where + "a second TouchInput (the scene has one on '" + touchPath + "')";
                    return false;
                }
                touchPath = path;
                touchObject = gameObject;
            }
        }
        // Only a dynamic font draws other sizes and styles; the player logs an error at every draw of such a text.
        if (auto* text = gameObject->QueryComponent<TextMesh>())
        {
            const Font* font = text->GetFont();
            // Size 0 stands for the font's own size. With a font of size 32, a text of size 0 or
            // 32 and style 0 passes, while size 48, or style 1 at any size, needs a dynamic font.
            // A text without a font is not tested.
            const bool overrides = font != nullptr && ((text->GetFontSize() != 0 && text->GetFontSize() != font->GetFontSize()) ||
                                                       text->GetFontStyle() != 0);
            if (overrides && !font->IsDynamic())
            {
                error = where + "TextMesh: the font '" + font->GetName() + "' draws only its own size " +
                        std::to_string(font->GetFontSize()) + " and style (this text asks for size " +
                        std::to_string(text->GetFontSize()) + ", style " + std::to_string(text->GetFontStyle()) + ")";
                return false;
            }
        }
        // Tested after the component loop, because only then is it known whether any component is
        // a sprite.
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (sprite && transform != nullptr && transform->GetChildrenCount() > 0)
        {
            error = where + "a sprite object holds no children ('" + std::string(transform->GetChild(0)->GetGameObject()->GetName()) +
                    "' would be destroyed at the sprite's first refresh)";
            return false;
        }
    }
    // Also covers a scene without a TouchInput, where touchObject is null. A TouchInput without a
    // controller is allowed.
    if (controllerObject != nullptr && controllerObject != touchObject)
    {
        error = source + controllerPath + ": the scene controller needs a TouchInput on its own object";
        return false;
    }
    if (controllerObject != nullptr && cameraPath.empty())
    {
        error = source + controllerPath + ": the scene has no '" + uiCameraName + "'";
        return false;
    }
    return true;
}

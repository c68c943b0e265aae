/*
 * Start-up registration passes Object's registration function along as the base's, and
 * IsPrefabAsset answers false at this level; the class has no init or cleanup callback.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/BaseClasses/ObjectFactory.h"

EditorExtension::EditorExtension(MemoryLabel label, ObjectCreationMode) : Object(label)
{
}

bool EditorExtension::IsPrefabAsset() const
{
    return false;
}

void RegisterEditorExtensionClass()
{
    RegisterClassAfterBase<EditorExtension>(&RegisterObjectClass, false);
}

void RegisterEditorExtensionCallbacks()
{
    RegisterClassCallbacks(EditorExtension::GetClassIDStatic(), &RegisterEditorExtensionClass, nullptr, nullptr);
}

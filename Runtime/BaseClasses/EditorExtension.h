#pragma once

#include "Runtime/BaseClasses/Object.h"

// Base of everything that lives in a scene or an asset file.
class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object, 18)
public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode);

    virtual bool IsPrefabAsset() const;
};

void RegisterEditorExtensionClass();
// Start-up entry: puts the registration function into the start-up table.
void RegisterEditorExtensionCallbacks();

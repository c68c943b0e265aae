#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/LabelledString.h"

// Base of named assets; the name is serialized.
class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, 130)
    DECLARE_OBJECT_SERIALIZE()
public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    // Keeps the stored string when the text is the same.
    void SetName(const char* name) override;

protected:
    LabelledString m_Name;
};

void RegisterNamedObjectClass();
void RegisterNamedObjectCallbacks();

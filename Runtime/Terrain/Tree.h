#pragma once

#include "Runtime/BaseClasses/GameObject.h"

// Marks a game object as a tree (class 193): each time its mesh renderer is about to be drawn,
// the renderer's custom block is replaced by the wind at the renderer's bounds ("_Wind").
class Tree : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(Tree, Tovak::Component, 193)
    DECLARE_OBJECT_SERIALIZE()
public:
    Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    int GetSupportedMessages() override { return kWillRenderObjectSupported; }
    void OnWillRenderObject();
};

void RegisterTreeClass();
void RegisterTreeCallbacks();

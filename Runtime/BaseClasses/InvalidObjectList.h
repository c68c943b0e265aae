#pragma once

#include <list>
#include <string>

// Objects reported broken while loading, with the reason. An entry leaves when the component
// it names posts OnDestroyedComponent.
struct InvalidObjectRecord
{
    int instanceID;
    std::string reason;
};

using InvalidObjectList = std::list<InvalidObjectRecord>;

// Created on first use.
InvalidObjectList& GetInvalidObjectList();
// Keeps one entry per instance ID.
void AddInvalidObject(InvalidObjectList& list, int instanceID, const char* reason);
void RemoveInvalidObject(InvalidObjectList& list, int instanceID);

#pragma once

#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <set>

// Gathers every object reached through strong references, each once, depth first; the IDs
// themselves are left as they are.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& collected) : m_Collected(collected) {}

    int GenerateInstanceID(int instanceID, int metaFlags) override;

private:
    std::set<int>& m_Collected;
};

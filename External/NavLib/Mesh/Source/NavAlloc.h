#pragma once

#include <cstddef>

// Every allocation of the navigation library goes through these two hooks, so tests can fail
// them. The defaults allocate under the "Navigation" memory label.
using NavAllocFunction = void* (*)(std::size_t size, int hint);
using NavFreeFunction = void (*)(void* pointer);

void* NavAllocDefault(std::size_t size, int hint);
void NavFreeDefault(void* pointer);

// Installs the hooks; null restores the default of that hook.
void NavSetAllocHooks(NavAllocFunction allocate, NavFreeFunction free);

void* NavAlloc(std::size_t size, int hint = 0);
// Null is ignored.
void NavFree(void* pointer);

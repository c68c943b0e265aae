#pragma once

#include <cstddef>

// Host stand-in for the platform's extended file attributes. Linux keeps attributes of ordinary
// programs in the "user." namespace, so the platform's name gets that prefix. Both return the
// system call's result: 0 on success, -1 on failure.
int SetFileExtendedAttribute(const char* path, const char* name, const void* value, size_t size);
int RemoveFileExtendedAttribute(const char* path, const char* name);

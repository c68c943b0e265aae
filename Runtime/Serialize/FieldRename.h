#pragma once

#include <set>
#include <string>

// Fields whose names changed: (class name, new field name) -> old names. Classes register from
// their registration functions.
void RegisterFieldRename(const char* className, const char* oldFieldName, const char* newFieldName);
// Null when the field has no old names.
const std::set<std::string>* GetFieldRenames(const char* className, const char* newFieldName);

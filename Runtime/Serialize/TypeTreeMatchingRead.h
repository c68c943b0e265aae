#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
class TypeTree;

// Data stored together with the type tree it was written by is matched to the object's current
// fields by name: a field found under its name, or under an old name registered for it in its
// class (or a base class), takes the stored value when its type is the stored one or one the
// stored type may be read as; any other field keeps the value the object has. The result is the
// object's data in its current layout, ready for the binary read pass. False (and nothing in out)
// when the stored data does not fit its tree.
bool ConvertToCurrentLayout(Object& object, const TypeTree& stored, const uint8_t* data, size_t size,
                            std::vector<uint8_t>& out);

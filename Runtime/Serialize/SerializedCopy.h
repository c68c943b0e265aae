#pragma once

#include "Runtime/Serialize/ByteArray.h"

#include <set>

class Object;

// In-memory counterparts of reading and writing an object in a serialized file.
void SerializeObjectToBuffer(Object& object, ByteArray& bytes, int transferFlags);
void DeserializeObjectFromBuffer(Object& object, ByteArray& bytes, int transferFlags);

// Copies every serialized field of source into destination; references keep naming the same
// objects (a self-reference of the source still names the source).
void CopySerializedObject(Object& source, Object& destination);

// The object and everything it reaches through fields marked as strong references.
void CollectReferencedObjects(Object& object, std::set<int>& collected);

#pragma once

class Object;

// A reference as stored in a serialized file: index into the reading file's file table
// (0 = the file itself) and the object's local identifier in that file.
struct LocalSerializedObjectIdentifier
{
    int localSerializedFileIndex = 0;
    int localIdentifierInFile = 0;
};

// What the object model asks of the persistent manager, which owns the link between instance
// IDs and serialized files. The persistent manager installs itself; until then (and in tests
// without one) nothing is persistent: loads give null and translations give 0.
class PersistentObjectStore
{
public:
    virtual ~PersistentObjectStore() = default;

    // Reads the object from its file on the main thread; null when it cannot.
    virtual Object* LoadObject(int instanceID) = 0;
    // Reads the object on another thread without integrating it into the instance-ID map.
    virtual Object* LoadObjectThreaded(int instanceID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // Mode 0 forgets the file identity; modes 1 and 2 also mark the object destroyed in its file.
    virtual void MakeObjectUnpersistent(int instanceID, int mode) = 0;
    // Relative to the file being read.
    virtual int FileLocalToInstanceID(const LocalSerializedObjectIdentifier& local) = 0;
    // As FileLocalToInstanceID for a reference declared to hold declaredClassID: 0 when the file
    // itself shows the reference cannot hold its object.
    virtual int FileLocalToInstanceIDOfClass(const LocalSerializedObjectIdentifier& local, int /*declaredClassID*/)
    {
        return FileLocalToInstanceID(local);
    }
    virtual LocalSerializedObjectIdentifier InstanceIDToFileLocal(int instanceID) = 0;
};

// Null when no persistent manager exists.
PersistentObjectStore* GetPersistentObjectStore();
void SetPersistentObjectStore(PersistentObjectStore* store);

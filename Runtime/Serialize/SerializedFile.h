#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ObjectStorageReserve.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One entry of a file's object table. byteStart already includes the file's data offset.
struct SerializedObjectInfo
{
    // First, so the entry packs into 24 bytes.
    int64_t byteStart = 0;
    int32_t localIdentifier = 0;
    int32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    // kDestroyedInFile when the stored table marks the entry, kDestroyedAtRuntime once its
    // object was destroyed in this run.
    uint16_t isDestroyed = 0;

    static constexpr uint16_t kDestroyedInFile = 1;
    static constexpr uint16_t kDestroyedAtRuntime = 2;
};

// A file another serialized file refers to.
struct FileIdentifier
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
    std::string bufferedPath;
};

// One open serialized file: header, metadata, object table and external references, and the
// reading of single objects. No lock of its own; the persistent manager serialises every call.
class SerializedFile
{
public:
    static constexpr int kResourceImageCount = 3;
    static constexpr size_t kFileBlockSize = 7168;
    static constexpr size_t kMemoryBlockSize = 102400;
    static constexpr uint32_t kNewestVersion = 9;

    // Load flags.
    static constexpr uint32_t kLoadSwapEndianess = 0x200;
    static constexpr uint32_t kLoadFromSerializedFile = 0x100;
    // No engine-version check; objects read get every hide flag.
    static constexpr uint32_t kBuiltinResourcesFile = 0x1000000;

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Takes ownership of the resource images (entries may be null).
    bool InitializeRead(const std::string& path, std::unique_ptr<ResourceImage> images[kResourceImageCount],
                        size_t blockSize, size_t cachedBlocks, uint32_t loadFlags, size_t baseOffset);
    // The blocks belong to the caller and must outlive the file; name is used in messages.
    bool InitializeReadFromMemory(const std::string& name, uint8_t* const* blocks, size_t totalLength,
                                  size_t baseOffset, uint32_t loadFlags);

    // The object slot receives the created object unless it already holds one.
    void ReadObject(int localID, int instanceID, ObjectCreationMode mode, bool isPersistent, Object** objectSlot,
                    bool* didTypeTreeChange);

    bool IsAvailable(int localID) const;
    // -1 for a local ID that is not in the table.
    int GetClassID(int localID) const;
    bool MarkDestroyed(int localID);
    // False when the stored table contradicts a reference of this file to its own object: the
    // entry is marked destroyed, or holds a class that does not derive from the declared one.
    // The first such reference of the file is logged as corruption naming the file.
    bool CheckOwnReference(int localID, int declaredClassID) const;
    void GetAllFileIDs(std::vector<int>& out) const;
    int GetLastLocalID() const { return m_Objects.empty() ? 0 : m_Objects.back().localIdentifier; }

    void AddExternalRef(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    const std::deque<FileIdentifier>& GetExternalRefs() const { return m_Externals; }
    const std::vector<SerializedObjectInfo>& GetObjects() const { return m_Objects; }

    bool IsModified() const { return m_Modified; }
    bool IsMemoryFile() const { return m_MemoryFile; }
    bool ShouldSwapEndian() const { return m_SwapEndian; }
    uint32_t GetLoadFlags() const { return m_Options; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    const std::string& GetPathName() const { return m_PathName; }
    CacheReaderBase* GetReader() const { return m_Reader.get(); }

private:
    bool FinishInitialize(uint32_t loadFlags);
    bool ReadHeader();
    // Logs the path and the reason; false.
    bool RefuseHeader(const char* reason) const;
    bool ReadMetadata(uint32_t version, int64_t dataOffset, int64_t dataEnd, const uint8_t* data, size_t size);
    bool ReadMetadataSwapped(uint32_t version, int64_t dataOffset, int64_t dataEnd, const uint8_t* data, size_t size);
    template <bool kSwap>
    bool ReadMetadataImpl(uint32_t version, int64_t dataOffset, int64_t dataEnd, const uint8_t* data, size_t size);
    const SerializedObjectInfo* FindEntry(int localID) const;
    // Files written by the builder number their objects consecutively: the table is then
    // indexed directly instead of searched.
    void UpdateConsecutiveIDs();
    // Reads an object of a class whose tree the file stores: its fields are matched by name.
    void ReadObjectThroughStoredTree(Object& object, const TypeTree& stored, const SerializedObjectInfo& info,
                                     int flags);

    size_t m_BaseOffset = 0;
    std::vector<SerializedObjectInfo> m_Objects;
    // Set when m_Objects[i].localIdentifier == m_FirstLocalID + i for every i.
    bool m_ConsecutiveIDs = false;
    int32_t m_FirstLocalID = 0;
    // A deque keeps the records' addresses while more are appended.
    std::deque<FileIdentifier> m_Externals;
    // Class ID -> the type tree its objects were written with, for files that store them.
    std::map<int, TypeTree> m_TypeTrees;
    bool m_SwapEndian = false;
    bool m_Modified = false;
    bool m_MemoryFile = false;
    mutable bool m_ReportedBadReference = false;
    uint32_t m_Options = 0;
    int m_TargetPlatform = -2;
    std::string m_PathName;
    std::unique_ptr<CacheReaderBase> m_Reader;
    std::unique_ptr<ResourceImage> m_ResourceImages[kResourceImageCount];
    // Where the objects read from the file are constructed.
    ObjectStorageReserve m_ObjectStorage;
};

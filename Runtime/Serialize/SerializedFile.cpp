/*
 * Opens a serialized file from disk or from memory blocks, parses its header and metadata into an
 * object table, and fills single objects from that table on request. Both initializers end in
 * FinishInitialize, which must succeed before objects are read or queried. Queries by local ID go
 * through FindEntry, whose shortcut depends on UpdateConsecutiveIDs being run after the table's
 * IDs change. A damaged header or metadata block fails the whole file with a logged error, while
 * trouble in one object is logged and leaves the others readable.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTreeMatchingRead.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// Four 32-bit fields, then in the newest version the byte-order flag at offset 16. Older versions
// keep that flag in front of their metadata.
constexpr size_t kHeaderSize = 20;
constexpr int kTargetPlatform = 9;
constexpr int kScriptBehaviourClassID = 114;
constexpr int kAllHideFlags = 0xF;

// The header fields are big-endian whatever order the metadata uses. Widening each byte first
// keeps a top byte of 128 or more from shifting into the sign bit of an int.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Reverses the bytes of a copy, so 0x11223344 becomes 0x44332211.
template <class T>
T SwapBytes(T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    std::reverse(raw, raw + sizeof(T));
    std::memcpy(&value, raw, sizeof(T));
    return value;
}

// Bounded cursor over the metadata block: any read past its end fails the parse.
template <bool kSwap>
class MetadataReader
{
public:
    // A null pointer with size 0 is a valid empty block: Remaining() is 0 and each read fails.
    MetadataReader(const uint8_t* data, size_t size) : m_Cursor(data), m_End(data + size) {}

    template <class T>
    bool Read(T& value)
    {
        // Compares sizes and never forms a pointer past the end. A failed read leaves both the
        // value and the cursor as they were.
        if (Remaining() < sizeof(T))
            return false;
        // Copied, not cast: after strings of varying length the fields have no alignment.
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if constexpr (kSwap && sizeof(T) > 1)
            value = SwapBytes(value);
        return true;
    }
    bool ReadString(std::string& text)
    {
        // Empty metadata has no bytes to search (and may have no buffer at all).
        if (Remaining() == 0)
            return false;
        // The search is limited to the remaining bytes, so a string without a terminator fails the
        // parse.
        const uint8_t* terminator = static_cast<const uint8_t*>(std::memchr(m_Cursor, 0, Remaining()));
        if (terminator == nullptr)
            return false;
        text.assign(reinterpret_cast<const char*>(m_Cursor), static_cast<size_t>(terminator - m_Cursor));
        m_Cursor = terminator + 1;
        return true;
    }
    size_t Remaining() const { return static_cast<size_t>(m_End - m_Cursor); }
    // The next size bytes, passed over; null when fewer remain.
    const uint8_t* Take(size_t size)
    {
        if (Remaining() < size)
            return nullptr;
        const uint8_t* at = m_Cursor;
        m_Cursor += size;
        return at;
    }
    // Has no bounds check of its own: the bytes at the pointer must already have been obtained
    // through Take.
    template <class T>
    static T Load(const uint8_t* at)
    {
        T value;
        std::memcpy(&value, at, sizeof(T));
        if constexpr (kSwap && sizeof(T) > 1)
            value = SwapBytes(value);
        return value;
    }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
};

const char* const kSizesDoNotFit = "header sizes do not fit the file";

// Deeper trees than any class builds are damage; the limit also bounds the recursion.
constexpr int kMaxStoredTreeDepth = 64;
// type and name terminators, then five SInt32.
constexpr size_t kMinStoredNodeSize = 2 + 5 * 4;

// Fills a node and its subtree depth first: two strings, five 32-bit values of which the last is
// the child count, then the children. On false the tree is left partly filled, and the caller must
// give up the parse.
template <bool kSwap>
bool ReadStoredTypeTreeNode(MetadataReader<kSwap>& reader, TypeTree& node, int depth)
{
    int32_t childCount = 0;
    // The root has depth 0 and depth 64 still passes, so a tree may have 65 levels.
    if (depth > kMaxStoredTreeDepth || !reader.ReadString(node.m_Type) || !reader.ReadString(node.m_Name) ||
        !reader.Read(node.m_ByteSize) || !reader.Read(node.m_IsArray) || !reader.Read(node.m_Version) ||
        !reader.Read(node.m_MetaFlag) || !reader.Read(childCount))
        return false;
    // A child takes at least 22 bytes. With 100 bytes left, a count above 4 is refused before any
    // child is made.
    if (childCount < 0 || static_cast<size_t>(childCount) > reader.Remaining() / kMinStoredNodeSize)
        return false;
    for (int32_t i = 0; i < childCount; ++i)
    {
        TypeTree& child = node.m_Children.emplace_back();
        child.m_Father = &node;
        if (!ReadStoredTypeTreeNode(reader, child, depth + 1))
            return false;
    }
    return true;
}

// Labelled storage for the metadata block, left uninitialised.
class MetadataBuffer
{
public:
    // Size 0 allocates nothing. Null data with a size above 0 therefore means the allocation
    // failed, which ReadHeader tests for.
    explicit MetadataBuffer(size_t size)
        : m_Data(size > 0 ? static_cast<uint8_t*>(AllocateWithLabel(size, 16, kMemSerialization)) : nullptr),
          m_Size(size)
    {
    }
    ~MetadataBuffer() { FreeWithLabel(m_Data, kMemSerialization); }
    MetadataBuffer(const MetadataBuffer&) = delete;
    MetadataBuffer& operator=(const MetadataBuffer&) = delete;

    uint8_t* data() const { return m_Data; }
    size_t size() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

// Text without a line break must equal kEngineVersion. Otherwise only the part after the first
// break counts: it must be exactly "1", whatever stands before it.
bool IsExpectedEngineVersion(const std::string& text)
{
    const size_t lineBreak = text.find('\n');
    if (lineBreak == std::string::npos)
        return text == kEngineVersion;
    return text.compare(lineBreak + 1, std::string::npos, "1") == 0;
}
} // namespace

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile() = default;

bool SerializedFile::InitializeRead(const std::string& path, std::unique_ptr<ResourceImage> images[kResourceImageCount],
                                    size_t blockSize, size_t cachedBlocks, uint32_t loadFlags, size_t baseOffset)
{
    // Set before FinishInitialize, whose error messages name the file.
    m_PathName = path;
    m_BaseOffset = baseOffset;
    m_Reader = std::make_unique<FileCacherRead>(path, blockSize, cachedBlocks);
    // Ownership leaves the caller's array even if the header is refused afterwards. The array
    // pointer itself may be null, which leaves each slot empty.
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = images != nullptr ? std::move(images[i]) : nullptr;
    return FinishInitialize(loadFlags);
}

// The blocks must be cut to kMemoryBlockSize, the size given to the reader. The base offset is
// where this file begins within them.
bool SerializedFile::InitializeReadFromMemory(const std::string& name, uint8_t* const* blocks, size_t totalLength,
                                              size_t baseOffset, uint32_t loadFlags)
{
    m_PathName = name;
    m_BaseOffset = baseOffset;
    m_Reader = std::make_unique<MemoryCacherReadBlocks>(blocks, totalLength, kMemoryBlockSize);
    m_MemoryFile = true;
    return FinishInitialize(loadFlags);
}

bool SerializedFile::FinishInitialize(uint32_t loadFlags)
{
    // These options are kept for the file's lifetime and become part of the transfer flags of each
    // object read. The byte order taken from them is provisional, since ReadHeader replaces it.
    m_Options = loadFlags | kLoadFromSerializedFile;
    m_SwapEndian = (m_Options & kLoadSwapEndianess) != 0;
    return m_Reader ? ReadHeader() : true;
}

// Two layouts are reduced to the same set of positions. The newest version has its metadata right
// after the header and counts object offsets from the header's data offset. Older versions have
// the metadata at the end and count object offsets from the start of the file. Positions are
// relative to m_BaseOffset, so the file may sit inside a larger source.
bool SerializedFile::ReadHeader()
{
    const uint64_t sourceLength = m_Reader->GetFileLength();
    const uint64_t base = m_BaseOffset;
    // The base is tested first: the subtraction is unsigned and would wrap to a huge length for a
    // base past the end.
    if (base > sourceLength || sourceLength - base < kHeaderSize)
        return RefuseHeader("too short");

    uint8_t header[kHeaderSize];
    m_Reader->DirectRead(header, m_BaseOffset, kHeaderSize);
    // Sizes are widened to 64 bits so that sums such as base + fileSize cannot wrap at 32 bits.
    const uint64_t metadataSize = ReadBigEndian32(header + 0);
    const uint64_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    const uint64_t headerDataOffset = ReadBigEndian32(header + 12);

    if (version == 1 || version > kNewestVersion)
        return RefuseHeader(FormatString("unsupported version %u", version).c_str());
    if (metadataSize == 0xFFFFFFFFu)
        return RefuseHeader(kSizesDoNotFit);

    uint64_t metadataStart;
    uint64_t metadataLength;
    uint64_t dataOffset;
    uint64_t dataEnd;
    uint8_t endianess;
    if (version == kNewestVersion)
    {
        // The metadata block must lie inside both the file and the source, or reading it would
        // run off the data.
        if (base + fileSize > sourceLength || headerDataOffset > fileSize || kHeaderSize + metadataSize > fileSize)
            return RefuseHeader(kSizesDoNotFit);
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        dataOffset = headerDataOffset;
        dataEnd = fileSize;
        endianess = header[16];
    }
    else
    {
        // The block includes the byte-order flag, so size 0 is impossible here, and it would make
        // metadataSize - 1 wrap below.
        if (metadataSize == 0 || base + fileSize > sourceLength || metadataSize > fileSize)
            return RefuseHeader(kSizesDoNotFit);
        m_Reader->DirectRead(&endianess, m_BaseOffset + (fileSize - metadataSize), 1);
        // With a file size of 1000 and a metadata size of 200, the flag is at 800, the metadata is
        // the 199 bytes from 801, and object data must end by 800.
        metadataStart = fileSize - metadataSize + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
    }
    if (endianess > 1)
        return RefuseHeader("metadata damaged");
    // The file's own byte order decides, whatever the load flags asked for.
    m_SwapEndian = endianess == 1;

    // Not cleared first: the read fills every byte (with zeros where the source falls short).
    const MetadataBuffer metadata(static_cast<size_t>(metadataLength));
    if (metadataLength > 0 && metadata.data() == nullptr)
        return RefuseHeader(kSizesDoNotFit);
    if (metadataLength > 0)
        m_Reader->DirectRead(metadata.data(), m_BaseOffset + metadataStart, metadata.size());

    // The byte order is settled once here by picking one of two instantiations, so the parser
    // needs no test per field.
    const bool parsed = endianess == 1 ? ReadMetadataSwapped(version, int64_t(dataOffset), int64_t(dataEnd),
                                                             metadata.data(), metadata.size())
                                       : ReadMetadata(version, int64_t(dataOffset), int64_t(dataEnd), metadata.data(),
                                                      metadata.size());
    // Tables filled before the failure are not rolled back. The false result is what tells the
    // caller not to use the file.
    if (!parsed)
    {
        ErrorString(FormatString("Failed to read file '%s' because it is corrupted.", m_PathName.c_str()).c_str());
        return false;
    }
    // Needs the finished object table, so it comes after the parse.
    UpdateConsecutiveIDs();
    return true;
}

// Always returns false, so a check can log and leave in one statement.
bool SerializedFile::RefuseHeader(const char* reason) const
{
    ErrorString(FormatString("Failed to read file '%s': %s.", m_PathName.c_str(), reason).c_str());
    return false;
}

bool SerializedFile::ReadMetadata(uint32_t version, int64_t dataOffset, int64_t dataEnd, const uint8_t* data,
                                  size_t size)
{
    return ReadMetadataImpl<false>(version, dataOffset, dataEnd, data, size);
}

bool SerializedFile::ReadMetadataSwapped(uint32_t version, int64_t dataOffset, int64_t dataEnd, const uint8_t* data,
                                         size_t size)
{
    return ReadMetadataImpl<true>(version, dataOffset, dataEnd, data, size);
}

// Walks the block strictly in order: engine version, build target, type trees, object table,
// externals, trailing string. Nothing in it is tagged, so each version test must match what that
// version stores. One field skipped or read too many would shift everything after it.
template <bool kSwap>
bool SerializedFile::ReadMetadataImpl(uint32_t version, int64_t dataOffset, int64_t dataEnd, const uint8_t* data,
                                      size_t size)
{
    MetadataReader<kSwap> reader(data, size);

    std::string engineVersion;
    if (version >= 7 && !reader.ReadString(engineVersion))
        return false;
    if (version >= 8)
    {
        int32_t target = 0;
        if (!reader.Read(target))
            return false;
        m_TargetPlatform = target;
        if (target != kTargetPlatform)
        {
            ErrorString(FormatString("The file can not be loaded because it was created for another build target that "
                                     "is not compatible with this platform.\nPlease make sure to build asset bundles "
                                     "using the build target platform that it is used by.\nFile's Build target is: "
                                     "%d\n",
                                     target)
                            .c_str());
            return false;
        }
    }

    // Any non-zero value counts as set. It also lifts the engine version check made after the
    // object table.
    int32_t typeTreeFlag = 0;
    if (!reader.Read(typeTreeFlag))
        return false;
    // With the flag set, the trees the objects were written with follow: a count, then each
    // class ID with its tree.
    m_TypeTrees.clear();
    if (typeTreeFlag != 0)
    {
        int32_t treeCount = 0;
        // A tree needs at least 26 bytes, 4 for the class ID and 22 for its root, so 260 remaining
        // bytes allow at most 10 trees.
        if (!reader.Read(treeCount) || treeCount < 0 ||
            static_cast<size_t>(treeCount) > reader.Remaining() / (4 + kMinStoredNodeSize))
            return false;
        for (int32_t i = 0; i < treeCount; ++i)
        {
            int32_t classID = 0;
            if (!reader.Read(classID))
                return false;
            TypeTree& tree = m_TypeTrees[classID];
            // A class ID listed twice keeps its last tree; without the reset the second one's
            // children would be added to the first's. The tree is filled in place because children
            // store their father's address.
            tree = TypeTree();
            if (!ReadStoredTypeTreeNode(reader, tree, 0))
                return false;
        }
    }

    int32_t longIDs = 0;
    if (version >= 7 && !reader.Read(longIDs))
        return false;

    int32_t objectCount = 0;
    if (!reader.Read(objectCount))
        return false;
    // An entry is 24 bytes with long IDs and 20 without. The flag holds for the whole table, and
    // files before version 7 have short IDs.
    const size_t entrySize = (longIDs != 0 ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
    // A count that cannot fit in what is left is corrupt; refuse it before reserving memory.
    if (objectCount < 0 || static_cast<size_t>(objectCount) > reader.Remaining() / entrySize)
        return false;
    // The count fits, so every entry is there: one bounds check for the whole table.
    const uint8_t* entry = reader.Take(static_cast<size_t>(objectCount) * entrySize);
    // The cursor has already moved past the count, so even an empty table yields a non-null
    // pointer.
    if (entry == nullptr)
        return false;
    const size_t idSize = longIDs != 0 ? 8 : 4;
    using Reader = MetadataReader<kSwap>;
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i, entry += entrySize)
    {
        SerializedObjectInfo info;
        // Only the low 32 bits of a long ID are kept: 0x100000005 becomes 5.
        info.localIdentifier = longIDs != 0 ? static_cast<int32_t>(static_cast<uint64_t>(Reader::template Load<int64_t>(entry)) &
                                                                   0xFFFFFFFFu)
                                            : Reader::template Load<int32_t>(entry);
        // From here the offsets are the same for both ID widths.
        const uint8_t* fields = entry + idSize;
        const int32_t byteStart = Reader::template Load<int32_t>(fields);
        info.byteSize = Reader::template Load<int32_t>(fields + 4);
        info.typeID = Reader::template Load<int32_t>(fields + 8);
        info.classID = Reader::template Load<int16_t>(fields + 12);
        // Any non-zero mark becomes kDestroyedInFile, to keep it apart from objects destroyed
        // during the run. CheckOwnReference treats the two differently.
        info.isDestroyed =
            Reader::template Load<uint16_t>(fields + 14) != 0 ? SerializedObjectInfo::kDestroyedInFile : 0;
        // 64-bit arithmetic: neither sum can overflow.
        info.byteStart = dataOffset + byteStart;
        // With dataEnd at 1000, an object starting at 900 may have 100 bytes but not 101. Refusing
        // negative values here is what lets the read functions cast both fields to size_t.
        if (info.byteStart < 0 || info.byteSize < 0 || info.byteStart + info.byteSize > dataEnd)
            return false;
        m_Objects.push_back(info);
    }

    // Without stored trees the object bytes can only be read in the layout this engine expects, so
    // the version text has to match. Files with trees are converted object by object, and an empty
    // table has nothing to misread.
    if (!m_Objects.empty() && typeTreeFlag == 0 && (m_Options & kBuiltinResourcesFile) == 0 &&
        !IsExpectedEngineVersion(engineVersion))
    {
        ErrorString(FormatString("Invalid serialized file version. File: \"%s\". Expected version: 3.5.6f4. Actual "
                                 "version: %s.",
                                 m_PathName.c_str(), engineVersion.c_str())
                        .c_str());
        return false;
    }

    int32_t externalCount = 0;
    if (!reader.Read(externalCount))
        return false;
    // The smallest possible external: one byte for each empty string, plus 20 for the guid and
    // type from version 5 on. That gives 22 bytes from version 6, 21 for version 5 and 1 before.
    const size_t externalSize = (version >= 6 ? 1 : 0) + (version >= 5 ? 16 + 4 : 0) + 1;
    if (externalCount < 0 || static_cast<size_t>(externalCount) > reader.Remaining() / externalSize)
        return false;
    m_Externals.clear();
    m_Externals.resize(static_cast<size_t>(externalCount));
    for (FileIdentifier& external : m_Externals)
    {
        if (version >= 6 && !reader.ReadString(external.bufferedPath))
            return false;
        if (version >= 5)
        {
            for (uint32_t& word : external.guid)
                if (!reader.Read(word))
                    return false;
            if (!reader.Read(external.type))
                return false;
        }
        if (!reader.ReadString(external.pathName))
            return false;
    }
    if (version >= 5)
    {
        // The text is dropped, but its terminator must be present, so a block cut off before it
        // fails.
        std::string trailing;
        if (!reader.ReadString(trailing))
            return false;
    }
    return true;
}

// Detects IDs that rise by exactly one per entry, which lets FindEntry index instead of search.
// IDs 5, 6, 7 qualify; 5, 7, 8 and an empty table do not. With a stale flag FindEntry could return
// the entry of another object.
void SerializedFile::UpdateConsecutiveIDs()
{
    m_ConsecutiveIDs = false;
    if (m_Objects.empty())
        return;
    // Kept in 64 bits so that adding the index cannot overflow when the IDs lie near the top of
    // the 32-bit range.
    const int64_t first = m_Objects.front().localIdentifier;
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (m_Objects[i].localIdentifier != first + static_cast<int64_t>(i))
            return;
    m_FirstLocalID = static_cast<int32_t>(first);
    m_ConsecutiveIDs = true;
}

// Returns destroyed entries too, so callers test isDestroyed themselves. The pointer leads into
// m_Objects and may dangle once MarkDestroyed inserts an entry.
const SerializedObjectInfo* SerializedFile::FindEntry(int localID) const
{
    if (m_ConsecutiveIDs)
    {
        // With first ID 5 and three entries, ID 7 gives index 2, while 4 gives -1 and 8 gives 3,
        // both outside. The subtraction is 64-bit because very distant IDs would overflow an int.
        const int64_t at = static_cast<int64_t>(localID) - m_FirstLocalID;
        if (at < 0 || at >= static_cast<int64_t>(m_Objects.size()))
            return nullptr;
        return &m_Objects[static_cast<size_t>(at)];
    }
    // Requires ascending local IDs, the order in which MarkDestroyed inserts.
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                                  [](const SerializedObjectInfo& info, int id) { return info.localIdentifier < id; });
    if (found == m_Objects.end() || found->localIdentifier != localID)
        return nullptr;
    return &*found;
}

// Fills the object in the slot, creating it first if the slot is null. An absent or destroyed ID
// returns with the slot unchanged. didTypeTreeChange may be null, and it is written, with false,
// only after a read was attempted.
void SerializedFile::ReadObject(int localID, int instanceID, ObjectCreationMode mode, bool isPersistent,
                                Object** objectSlot, bool* didTypeTreeChange)
{
    const SerializedObjectInfo* info = FindEntry(localID);
    if (info == nullptr || info->isDestroyed != 0)
        return;

    if (*objectSlot == nullptr)
    {
        *objectSlot = m_ObjectStorage.Create(info->classID, instanceID, kMemBaseObject, mode, m_Objects);
        if (*objectSlot == nullptr)
        {
            ErrorString(("Could not produce class with ID " + IntToString(info->classID)).c_str());
            return;
        }
    }
    Object& object = **objectSlot;

    int flags = static_cast<int>(m_Options) | kReadWriteFromSerializedFile;
    if (m_SwapEndian)
        flags |= kSwapEndianess;
    if (mode == kCreateObjectFromNonMainThread)
        flags |= kThreadedLoad;
    object.SetPersistent(isPersistent);

    // Objects of a byte-swapped file keep their constructed values.
    const auto storedTree = m_TypeTrees.find(info->classID);
    // A stored tree takes precedence: the bytes may be laid out differently from what the class
    // reads now, so they are converted first. Without one they are read straight from the source.
    if (!m_SwapEndian && storedTree != m_TypeTrees.end())
    {
        ReadObjectThroughStoredTree(object, storedTree->second, *info, flags);
        if (didTypeTreeChange != nullptr)
            *didTypeTreeChange = false;
    }
    else if (!m_SwapEndian)
    {
        BinaryReadTransfer transfer(flags);
        // byteStart already contains the data offset, so only the base is added.
        const size_t start = m_BaseOffset + static_cast<size_t>(info->byteStart);
        transfer.Init(m_Reader.get(), start, static_cast<size_t>(info->byteSize));
        // The transfer gets plain pointers, and ownership stays with this file.
        ResourceImage* images[kResourceImageCount] = {m_ResourceImages[0].get(), m_ResourceImages[1].get(),
                                                      m_ResourceImages[2].get()};
        transfer.SetResourceImages(images);
        object.TransferBinaryRead(transfer);
        // End() is an absolute position: a start of 1000 and an end of 1040 mean 40 bytes
        // consumed.
        const size_t consumed = transfer.End() - start;
        // A difference is only reported. The object keeps what was read and stays in the slot.
        if (consumed != static_cast<size_t>(info->byteSize))
        {
            if (info->classID == kScriptBehaviourClassID)
                ErrorString(FormatString("A script behaviour has a different serialization layout when loading. (Read "
                                         "%d bytes but expected %d bytes)\nDid you #ifdef TOVAK_EDITOR a section of "
                                         "your serialized properties in any of your scripts?",
                                         static_cast<int>(consumed), info->byteSize)
                                .c_str());
            else
                ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but "
                                         "expected %d bytes)",
                                         Object::ClassIDToString(info->classID).c_str(), static_cast<int>(consumed),
                                         info->byteSize)
                                .c_str());
        }
        if (didTypeTreeChange != nullptr)
            *didTypeTreeChange = false;
    }

    // Comes after the read, so no value left by it can replace these flags.
    if (m_Options & kBuiltinResourcesFile)
        object.SetHideFlags(kAllHideFlags);
}

// Loads the stored bytes, converts them to the layout the class reads now, then runs the ordinary
// binary read over the result. The final check therefore compares against the converted size,
// which may differ from info.byteSize.
void SerializedFile::ReadObjectThroughStoredTree(Object& object, const TypeTree& stored,
                                                 const SerializedObjectInfo& info, int flags)
{
    std::vector<uint8_t> storedBytes(static_cast<size_t>(info.byteSize));
    if (!storedBytes.empty())
        m_Reader->DirectRead(storedBytes.data(), m_BaseOffset + static_cast<size_t>(info.byteStart),
                             storedBytes.size());
    std::vector<uint8_t> converted;
    // On failure the read is not run, so the object keeps the values it had, and ReadObject
    // carries on as usual.
    if (!ConvertToCurrentLayout(object, stored, storedBytes.data(), storedBytes.size(), converted))
    {
        ErrorString(FormatString("Failed to read file '%s' because it is corrupted.", m_PathName.c_str()).c_str());
        return;
    }
    ByteArray bytes{LabelledAllocator<uint8_t>(kMemSerialization)};
    // Copied because the memory reader works on a labelled ByteArray, while the conversion fills a
    // plain vector.
    bytes.assign(converted.begin(), converted.end());
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(flags);
    transfer.Init(&reader, 0, bytes.size());
    ResourceImage* images[kResourceImageCount] = {m_ResourceImages[0].get(), m_ResourceImages[1].get(),
                                                  m_ResourceImages[2].get()};
    transfer.SetResourceImages(images);
    object.TransferBinaryRead(transfer);
    // The buffer is read from 0, so End() is the consumed count without any subtraction.
    const size_t consumed = transfer.End();
    if (consumed != bytes.size())
        ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                                 "bytes)",
                                 Object::ClassIDToString(info.classID).c_str(), static_cast<int>(consumed),
                                 static_cast<int>(bytes.size()))
                        .c_str());
}

bool SerializedFile::IsAvailable(int localID) const
{
    const SerializedObjectInfo* info = FindEntry(localID);
    return info != nullptr && info->isDestroyed == 0;
}

// An entry marked destroyed still reports its class; -1 means there is no entry.
int SerializedFile::GetClassID(int localID) const
{
    const SerializedObjectInfo* info = FindEntry(localID);
    return info != nullptr ? info->classID : -1;
}

// False only when the reference shows damage in the file: its target is marked destroyed there, or
// is of a known class that does not derive from the declared one.
bool SerializedFile::CheckOwnReference(int localID, int declaredClassID) const
{
    const SerializedObjectInfo* info = FindEntry(localID);
    // An absent entry, a class this runtime does not know and an object destroyed in this run
    // are not the file's fault; they resolve to none as any missing object does.
    if (info == nullptr || info->isDestroyed == SerializedObjectInfo::kDestroyedAtRuntime)
        return true;
    // A destroyed entry skips the class test and goes straight to the report, since no class would
    // make it valid.
    const bool destroyed = info->isDestroyed == SerializedObjectInfo::kDestroyedInFile;
    if (!destroyed)
    {
        if (Object::IsClassDerivedFrom(info->classID, declaredClassID))
            return true;
        // The matrix leaves out classes registered after it was built: their chain decides.
        const RTTI* rtti = Object::ClassIDToRTTI(info->classID);
        if (rtti == nullptr)
            return true;
        // The walk starts at the class itself, so an exact match also counts.
        for (; rtti != nullptr; rtti = rtti->base)
            if (rtti->classID == declaredClassID)
                return true;
    }
    // Only the first bad reference of a file is logged, to keep one damaged file from flooding the
    // log. Later ones still return false.
    if (!m_ReportedBadReference)
    {
        m_ReportedBadReference = true;
        const std::string found = destroyed ? std::string("an entry marked destroyed")
                                            : "an object of class " + Object::ClassIDToString(info->classID);
        ErrorString(FormatString("The file '%s' is corrupted: a PPtr<%s> to its object %d finds %s; such references "
                                 "are read as none.",
                                 m_PathName.c_str(), Object::ClassIDToString(declaredClassID).c_str(), localID,
                                 found.c_str())
                        .c_str());
    }
    return false;
}

// Returns whether the ID already had an entry. An unknown ID gets a new entry that exists only to
// record the destruction, so later lookups find it as destroyed.
bool SerializedFile::MarkDestroyed(int localID)
{
    m_Modified = true;
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                                  [](const SerializedObjectInfo& info, int id) { return info.localIdentifier < id; });
    if (found != m_Objects.end() && found->localIdentifier == localID)
    {
        // A mark that came from the file is kept, so CheckOwnReference goes on reporting
        // references to it.
        if (found->isDestroyed == 0)
            found->isDestroyed = SerializedObjectInfo::kDestroyedAtRuntime;
        return true;
    }
    // Inserted in place so the table stays searchable.
    SerializedObjectInfo info;
    info.localIdentifier = localID;
    info.isDestroyed = SerializedObjectInfo::kDestroyedAtRuntime;
    m_Objects.insert(found, info);
    // Adding 8 to 5, 6, 7 keeps direct indexing, while adding 10 sends FindEntry back to the
    // binary search.
    UpdateConsecutiveIDs();
    return false;
}

// Appends in table order without clearing the list. Entries are left out if they are destroyed or
// if their class is unknown, abstract or has no factory, as no object could be created for them.
void SerializedFile::GetAllFileIDs(std::vector<int>& out) const
{
    for (const SerializedObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed != 0)
            continue;
        const RTTI* rtti = Object::ClassIDToRTTI(info.classID);
        if (rtti != nullptr && rtti->factory != nullptr && !rtti->isAbstract)
            out.push_back(info.localIdentifier);
    }
}

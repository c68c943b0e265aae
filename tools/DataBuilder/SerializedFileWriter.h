/*
 * Assembles a serialized file as a byte vector from objects, type trees and external references
 * that the caller queues in public fields. Build sorts the objects, packs their data, writes the
 * metadata describing it, joins both in the order the version asks for, and fills in the header
 * last, when the sizes are known. It changes no member, so a caller can alter an option and build
 * again. BuildObjectFile is the short way for default options.
 */
#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ByteArray.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Header-only so that every test suite can write fixtures in-process without linking the builder.
// Writes serialized files in memory: big-endian header, metadata in either byte order, the
// object table and the external references; object data comes from the engine's write pass.
// The options cover the layouts and failure variants the readers must handle.
class SerializedFileWriter
{
public:
    // One row of the object table with its data. A typeID of 0 means that the class ID is written
    // in its place.
    struct ObjectEntry
    {
        int64_t pathID = 0;
        int16_t classID = 0;
        std::vector<uint8_t> bytes;
        int32_t typeID = 0;
        uint16_t destroyed = 0;
        // When >= 0, written as the table's byte size instead of the data's length.
        int32_t byteSizeOverride = -1;
    };
    // bufferedPath is stored from version 6, guid and type from version 5, and pathName in every
    // version.
    struct External
    {
        std::string bufferedPath;
        uint32_t guid[4] = {0, 0, 0, 0};
        int32_t type = 0;
        std::string pathName;
    };

    // Decides which metadata fields exist and, from 9 on, that the metadata comes before the
    // object data instead of after it.
    uint32_t version = 9;
    std::string engineVersion = "3.5.6f4";
    int32_t targetPlatform = 9;
    // Used only while typeTrees is empty; a nonzero value then stores the flag followed by a tree
    // count of 0.
    int32_t typeTreeFlag = 0;
    // Trees stored with the file (class ID, tree); any tree sets the type-tree flag.
    std::vector<std::pair<int32_t, TypeTree>> typeTrees;
    // Path IDs take 8 bytes instead of 4 in the object table. When false, just the low 32 bits are
    // stored.
    bool longIDs = false;
    // Covers the metadata's numbers alone: the header is big-endian either way, and the object
    // data is copied as given.
    bool bigEndianMetadata = false;
    std::string trailingText;
    std::vector<ObjectEntry> objects;
    std::vector<External> externals;

    // The object's fields as the binary write pass produces them.
    static std::vector<uint8_t> ObjectBytes(Object& object, int flags = kReadWriteFromSerializedFile)
    {
        // The transfer writes into this buffer through the writer, and the result is copied out
        // after CompleteWriting has ended the pass.
        ByteArray bytes{LabelledAllocator<uint8_t>(kMemSerialization)};
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(flags);
        transfer.Init(&writer);
        object.TransferBinaryWrite(transfer);
        transfer.CompleteWriting();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // The reference lets the caller set typeID, destroyed or byteSizeOverride on the new entry. It
    // points into the vector, so the next AddObject can invalidate it.
    ObjectEntry& AddObject(int64_t pathID, int16_t classID, std::vector<uint8_t> bytes)
    {
        ObjectEntry entry;
        entry.pathID = pathID;
        entry.classID = classID;
        entry.bytes = std::move(bytes);
        objects.push_back(std::move(entry));
        return objects.back();
    }
    ObjectEntry& AddObject(int64_t pathID, Object& object)
    {
        return AddObject(pathID, static_cast<int16_t>(object.GetClassID()), ObjectBytes(object));
    }
    // As with AddObject, the reference holds only until the next external is added.
    External& AddExternal(const std::string& pathName)
    {
        External external;
        external.pathName = pathName;
        externals.push_back(external);
        return externals.back();
    }

    std::vector<uint8_t> Build() const
    {
        // Objects in ascending path-ID order, each aligned to 8 within the data.
        std::vector<const ObjectEntry*> sorted;
        for (const ObjectEntry& entry : objects)
            sorted.push_back(&entry);
        // Sorts pointers, leaving the caller's list as it was. Entries with equal path IDs keep
        // the order they were added in.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ObjectEntry* a, const ObjectEntry* b) { return a->pathID < b->pathID; });
        std::vector<uint8_t> data;
        std::vector<int32_t> starts;
        for (const ObjectEntry* entry : sorted)
        {
            // Rounds up to the next multiple of 8: 13 bytes of data become 16, and the object
            // starts at 16.
            data.resize((data.size() + 7) & ~size_t(7), 0);
            starts.push_back(static_cast<int32_t>(data.size()));
            data.insert(data.end(), entry->bytes.begin(), entry->bytes.end());
        }

        const bool newLayout = version >= 9;
        // Older layouts keep the header at the start and count object starts from the file start.
        const int32_t startBias = newLayout ? 0 : 20;
        std::vector<uint8_t> metadata;
        // The older layout keeps its byte-order mark as the first metadata byte, counted in the
        // metadata size; the newer one has it in the header at byte 16.
        if (!newLayout)
            metadata.push_back(bigEndianMetadata ? 1 : 0);
        if (version >= 7)
            PutString(metadata, engineVersion);
        if (version >= 8)
            Put(metadata, targetPlatform);
        const int32_t storedTreeFlag = typeTrees.empty() ? typeTreeFlag : 1;
        Put(metadata, storedTreeFlag);
        if (storedTreeFlag != 0)
        {
            Put(metadata, static_cast<int32_t>(typeTrees.size()));
            for (const auto& [classID, tree] : typeTrees)
            {
                Put(metadata, classID);
                PutTypeTree(metadata, tree);
            }
        }
        if (version >= 7)
            Put(metadata, int32_t(longIDs ? 1 : 0));
        Put(metadata, static_cast<int32_t>(sorted.size()));
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            const ObjectEntry& entry = *sorted[i];
            if (longIDs)
                Put(metadata, entry.pathID);
            else
                Put(metadata, static_cast<int32_t>(entry.pathID));
            // In the older layout data follows the 20-byte header directly, so an object at 8
            // within the data is stored as 28. The newer layout stores 8, counted from the
            // header's data offset.
            Put(metadata, starts[i] + startBias);
            // An override changes this number alone: the data is still written in full and later
            // objects do not move.
            Put(metadata, entry.byteSizeOverride >= 0 ? entry.byteSizeOverride : static_cast<int32_t>(entry.bytes.size()));
            Put(metadata, entry.typeID != 0 ? entry.typeID : int32_t(entry.classID));
            // The argument's type sets the field's width. Class ID and destroyed take 2 bytes
            // each, which makes a row 20 bytes, or 24 with long IDs.
            Put(metadata, entry.classID);
            Put(metadata, entry.destroyed);
        }
        Put(metadata, static_cast<int32_t>(externals.size()));
        for (const External& external : externals)
        {
            if (version >= 6)
                PutString(metadata, external.bufferedPath);
            if (version >= 5)
            {
                for (uint32_t word : external.guid)
                    Put(metadata, word);
                Put(metadata, external.type);
            }
            PutString(metadata, external.pathName);
        }
        if (version >= 5)
            PutString(metadata, trailingText);

        std::vector<uint8_t> file(20, 0);
        uint32_t dataOffset = 0;
        if (newLayout)
        {
            file.insert(file.end(), metadata.begin(), metadata.end());
            // Pads so that the data starts at a multiple of 16: 65 bytes of header and metadata
            // become 80. The metadata size in the header leaves this padding out.
            file.resize((file.size() + 15) & ~size_t(15), 0);
            dataOffset = static_cast<uint32_t>(file.size());
            file.insert(file.end(), data.begin(), data.end());
            file[16] = bigEndianMetadata ? 1 : 0;
        }
        else
        {
            // The metadata is the file's tail here, found by subtracting its size from the file
            // size; the data offset stays 0.
            file.insert(file.end(), data.begin(), data.end());
            file.insert(file.end(), metadata.begin(), metadata.end());
        }
        PutBigEndian32(file, 0, static_cast<uint32_t>(metadata.size()));
        PutBigEndian32(file, 4, static_cast<uint32_t>(file.size()));
        PutBigEndian32(file, 8, version);
        PutBigEndian32(file, 12, dataOffset);
        return file;
    }

    // Overwrites four bytes in place, so offset + 4 must lie within the vector.
    static void PutBigEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
    {
        bytes[offset + 0] = static_cast<uint8_t>(value >> 24);
        bytes[offset + 1] = static_cast<uint8_t>(value >> 16);
        bytes[offset + 2] = static_cast<uint8_t>(value >> 8);
        bytes[offset + 3] = static_cast<uint8_t>(value);
    }
    // Replaces an existing file. If it cannot be opened, the write does nothing and the result is
    // false.
    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }

private:
    template <class T>
    void Put(std::vector<uint8_t>& out, T value) const
    {
        // Copies the host's byte order and reverses it for big-endian metadata: on a little-endian
        // host, an int32_t of 1 is 01 00 00 00, or 00 00 00 01 reversed.
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        if (bigEndianMetadata)
            std::reverse(raw, raw + sizeof(T));
        out.insert(out.end(), raw, raw + sizeof(T));
    }
    // Ends with a zero byte and has no length or padding, so a zero inside the text would end it
    // early for a reader.
    static void PutString(std::vector<uint8_t>& out, const std::string& text)
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    // Writes a node before its children, with the child count between them, so that the nesting
    // can be rebuilt from the flat bytes.
    void PutTypeTree(std::vector<uint8_t>& out, const TypeTree& node) const
    {
        PutString(out, node.m_Type);
        PutString(out, node.m_Name);
        Put(out, static_cast<int32_t>(node.m_ByteSize));
        Put(out, static_cast<int32_t>(node.m_IsArray));
        Put(out, static_cast<int32_t>(node.m_Version));
        Put(out, static_cast<int32_t>(node.m_MetaFlag));
        Put(out, static_cast<int32_t>(node.m_Children.size()));
        for (const TypeTree& child : node.m_Children)
            PutTypeTree(out, child);
    }
};

// A serialized file of the default layout holding the objects at local IDs 1, 2, ...
template <class T>
std::vector<uint8_t> BuildObjectFile(const std::vector<T*>& objects)
{
    // The pointers must not be null. IDs follow the list, so the third object gets 3; an empty
    // list gives a file with an empty object table.
    SerializedFileWriter writer;
    int64_t localID = 1;
    for (T* object : objects)
        writer.AddObject(localID++, *object);
    return writer.Build();
}

#pragma once

// Transfer flags: fixed when a pass is created.
enum TransferFlags
{
    kNoTransferFlags = 0,
    // The data belongs to a serialized file: PPtrs are (file index, local identifier).
    kReadWriteFromSerializedFile = 0x1,
    // Type-tree pass: nodes whose meta flags hold kMetaFlagNotNumbered get index -1.
    kDontNumberUnnumberedNodes = 0x20,
    // Every read from a serialized file.
    kLoadFromSerializedFile = 0x100,
    // The data is in the opposite byte order; such objects are created but not read.
    kSwapEndianess = 0x200,
    // Ownership links (m_GameObject, m_Component, m_Children, m_Father) are left out.
    kIgnoreOwnershipLinks = 0x4000,
    // The object is read for creation mode 1 (loading thread).
    kThreadedLoad = 0x800000,
    // Load flag of a serialized file passed on to the transfer.
    kSerializedFileLoadFlag = 0x1000000,
};

// Meta flags: a word carried by every field call. The binary passes ignore it.
enum TransferMetaFlags
{
    kNoMetaFlags = 0,
    kMetaFlagHidden = 0x1,
    // The reference collector follows only references marked this way.
    kStrongReference = 0x40,
    // A value the object's owner edits as a setting (the local position, rotation and scale).
    kMetaFlagSetting = 0x800,
    // Not numbered in type trees made with kDontNumberUnnumberedNodes.
    kMetaFlagNotNumbered = 0x1000,
    // The stream is aligned to 4 bytes after this field.
    kAlignBytesFlag = 0x4000,
    // This node or one of its descendants carries kAlignBytesFlag.
    kAnyChildUsesAlignBytesFlag = 0x8000,
    // Every node of a small float vector.
    kSmallFloatVector = 0x200000,
};

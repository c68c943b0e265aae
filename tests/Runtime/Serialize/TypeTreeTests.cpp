/*
 * Checks the tree of nodes that GenerateTypeTree builds by running an object's Transfer method.
 * The fixture registers a test class with many kinds of serialized field, creates one object and
 * generates its tree before each test; the tests then find nodes by dotted path and compare type
 * names, sizes, offsets, numbering and meta flags. Byte offsets and direct pointers refer to that
 * live object, so they hold until it is destroyed. One test drives TypeTreeTransfer by hand
 * without an object, and the last one covers the process-wide tables of type conversions and field
 * renames.
 */
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeNameConversion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
// A nested value of 12 + 4 = 16 bytes. Paths use the names passed to Transfer, so its fields are
// found as m_Settings.m_Offset and m_Settings.m_Weight, not under their C++ names.
struct Settings
{
    Vector3f offset;
    float weight = 0;
    static const char* GetTypeString() { return "Settings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "m_Offset");
        // The flag has an effect only when the tree is generated with kDontNumberUnnumberedNodes;
        // a default tree still numbers this node.
        transfer.Transfer(weight, "m_Weight", kMetaFlagNotNumbered);
    }
};

class TreeSubject : public EditorExtension
{
    // SetUp passes the same ID, 216, to Object::RegisterClass; keep the two equal.
    DECLARE_OBJECT_CLASS(TreeSubject, EditorExtension, 216)
    DECLARE_OBJECT_SERIALIZE()
public:
    TreeSubject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    Vector3f m_LocalPosition;
    std::string m_Label;
    Settings m_Settings;
    PPtr<EditorExtension> m_Target;
    Rectf m_Rect;
    Matrix4x4f m_Matrix;
    AABB m_Bounds;
    ColorRGBA32 m_Packed;
    BitField m_Mask;
    std::vector<int> m_Numbers;
    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t> m_Raw;
    bool m_Flag = false;
};

template <class TransferFunction>
void TreeSubject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_Label, "m_Label");
    // 0x10 is a plain meta flag bit here, used to show that a parent's flags reach its children.
    transfer.Transfer(m_Settings, "m_Settings", 0x10);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Matrix, "m_Matrix");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Packed, "m_Packed");
    transfer.Transfer(m_Mask, "m_Mask");
    transfer.Transfer(m_Numbers, "m_Numbers");
    transfer.Transfer(m_Bytes, "m_Bytes");
    // The branch is discarded at compile time for every other transfer type, so m_Raw appears in
    // type trees but takes no part in reading or writing.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
    {
        transfer.TransferTypelessData(static_cast<uint32_t>(m_Raw.size()), "m_Raw");
        transfer.TransferTypelessDataBytes();
    }
    transfer.Transfer(m_Flag, "m_Flag");
    // Align acts on the node transferred last, so it has to follow m_Flag directly; a field added
    // between them would take over the alignment mark.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(TreeSubject)

class TypeTrees : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the object model comes first, then the class, then an object of that
        // class, and last the tree, which records addresses inside the object.
        EnsureObjectModelInitialized();
        Object::RegisterClass(216, 18, "TreeSubject", static_cast<int>(sizeof(TreeSubject)), &ProduceObject<TreeSubject>,
                              false);
        m_Subject = NewTestObject<TreeSubject>();
        GenerateTypeTree(*m_Subject, m_Tree);
    }
    // From here on the direct pointers in m_Tree dangle, although the tree itself lives until the
    // fixture is destroyed.
    void TearDown() override { DestroySingleObject(m_Subject); }

    // Finds a node of m_Tree by dotted path. A wrong path records a failure that names it and
    // yields an empty node, so the test goes on to its other checks instead of dereferencing null.
    const TypeTree& Node(const char* path)
    {
        const TypeTree* node = TypeTree::FindChildByPath(m_Tree, path);
        EXPECT_NE(node, nullptr) << path;
        // Static, because the function returns a reference that must outlive the call.
        static const TypeTree none;
        return node != nullptr ? *node : none;
    }
    // Distance in bytes from the start of the subject to one of its fields, the same measure as
    // m_ByteOffset.
    int OffsetOf(const void* field) const
    {
        return static_cast<int>(static_cast<const char*>(field) - reinterpret_cast<const char*>(m_Subject));
    }

    TreeSubject* m_Subject = nullptr;
    TypeTree m_Tree;
};

// Lists the direct children in order as "name:type", for example "x:float". Deeper levels are left
// out, so a vector inside a box shows as one entry.
std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    return names;
}
} // namespace

TEST_F(TypeTrees, RootAndLeafShapes)
{
    EXPECT_EQ(m_Tree.m_Name, "Base");
    EXPECT_EQ(m_Tree.m_Type, "TreeSubject");
    EXPECT_EQ(m_Tree.m_Father, nullptr);
    EXPECT_EQ(m_Tree.m_Index, 0);

    const TypeTree& position = Node("m_LocalPosition");
    EXPECT_EQ(ChildNames(position), (std::vector<std::string>{"x:float", "y:float", "z:float"}));
    // Three floats of 4 bytes.
    EXPECT_EQ(position.m_ByteSize, 12);
    EXPECT_EQ(position.m_MetaFlag, kSmallFloatVector);
    EXPECT_EQ(position.m_ByteOffset, OffsetOf(&m_Subject->m_LocalPosition));
    EXPECT_EQ(Node("m_LocalPosition.x").m_ByteOffset, OffsetOf(&m_Subject->m_LocalPosition.x));
    EXPECT_EQ(Node("m_LocalPosition.x").m_DirectPtr, &m_Subject->m_LocalPosition.x);
    EXPECT_EQ(Node("m_LocalPosition.x").m_Father, &position);
    // A path must match whole names down to an existing node: an unknown child, a mere prefix of a
    // name and a step below a leaf each give null.
    EXPECT_EQ(TypeTree::FindChildByPath(m_Tree, "m_LocalPosition.w"), nullptr);
    EXPECT_EQ(TypeTree::FindChildByPath(m_Tree, "m_LocalPos"), nullptr);
    EXPECT_EQ(TypeTree::FindChildByPath(m_Tree, "m_LocalPosition.x.y"), nullptr);

    const TypeTree& target = Node("m_Target");
    EXPECT_EQ(target.m_Type, "PPtr<EditorExtension>");
    // Two SInt32 of 4 bytes, whatever the size of the C++ member.
    EXPECT_EQ(target.m_ByteSize, 8);
    EXPECT_EQ(ChildNames(target), (std::vector<std::string>{"m_FileID:SInt32", "m_PathID:SInt32"}));
    for (const TypeTree& child : target.m_Children)
        EXPECT_EQ(child.m_MetaFlag, kMetaFlagHidden);

    EXPECT_EQ(Node("m_Rect").m_Version, 2);
    EXPECT_EQ(Node("m_Rect").m_MetaFlag, 0);
    EXPECT_EQ(ChildNames(Node("m_Rect")), (std::vector<std::string>{"x:float", "y:float", "width:float", "height:float"}));
    // The version belongs to the rectangle node alone; its children stay at 1.
    EXPECT_EQ(Node("m_Rect.x").m_Version, 1);

    // The names run row by row, so the child at 4 * row + column is e<row><column>: child 4 is e10
    // and child 15 is e33. Memory runs column by column, at row + 4 * column, so node order and
    // address order differ.
    const std::vector<std::string> matrix = ChildNames(Node("m_Matrix"));
    ASSERT_EQ(matrix.size(), 16u);
    EXPECT_EQ(matrix[1], "e01:float");
    EXPECT_EQ(matrix[4], "e10:float");
    EXPECT_EQ(matrix[15], "e33:float");
    // e01 is row 0, column 1: memory index 4.
    EXPECT_EQ(Node("m_Matrix.e01").m_DirectPtr, &m_Subject->m_Matrix[4]);
    EXPECT_EQ(Node("m_Matrix").m_ByteSize, 64);

    // Two vectors of 12 bytes each.
    EXPECT_EQ(Node("m_Bounds").m_ByteSize, 24);
    EXPECT_EQ(ChildNames(Node("m_Bounds")), (std::vector<std::string>{"m_Center:Vector3f", "m_Extent:Vector3f"}));
    // The four colour channels are serialized as one 32-bit number, not as four children.
    EXPECT_EQ(ChildNames(Node("m_Packed")), (std::vector<std::string>{"rgba:UInt32"}));
    EXPECT_EQ(Node("m_Packed").m_Type, "ColorRGBA");
    EXPECT_EQ(ChildNames(Node("m_Mask")), (std::vector<std::string>{"m_Bits:UInt32"}));
    EXPECT_EQ(Node("m_Mask").m_Type, "BitField");
}

TEST_F(TypeTrees, StringMarksItsAncestorsAsVariableAndAligned)
{
    const TypeTree& label = Node("m_Label");
    EXPECT_EQ(label.m_Type, "string");
    // A size of -1 means variable. It spreads upwards: the string is variable because its array
    // is, and so is the root.
    EXPECT_EQ(label.m_ByteSize, -1);
    // Two marks are kept apart: kAlignBytesFlag sits on the node that is followed by padding, here
    // the Array, and kAnyChildUsesAlignBytesFlag sits on the nodes above it.
    EXPECT_TRUE(label.m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    EXPECT_FALSE(label.m_MetaFlag & kAlignBytesFlag);
    const TypeTree& array = Node("m_Label.Array");
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    EXPECT_TRUE(array.m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ(ChildNames(array), (std::vector<std::string>{"size:SInt32", "data:char"}));
    // The size and data nodes describe the stream layout of any number of elements, so they have
    // no address or offset in the object.
    EXPECT_EQ(Node("m_Label.Array.size").m_DirectPtr, nullptr);
    EXPECT_EQ(Node("m_Label.Array.data").m_DirectPtr, nullptr);
    EXPECT_EQ(Node("m_Label.Array.data").m_ByteOffset, -1);
    EXPECT_EQ(m_Tree.m_ByteSize, -1);
    EXPECT_TRUE(m_Tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag);

    // Arrays: 1-byte elements are aligned after, 4-byte ones are not.
    EXPECT_EQ(Node("m_Numbers").m_Type, "vector");
    EXPECT_EQ(ChildNames(Node("m_Numbers.Array")), (std::vector<std::string>{"size:SInt32", "data:int"}));
    EXPECT_FALSE(Node("m_Numbers.Array").m_MetaFlag & kAlignBytesFlag);
    // With no aligned node below, the vector does not get the ancestor mark either.
    EXPECT_FALSE(Node("m_Numbers").m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    EXPECT_TRUE(Node("m_Bytes.Array").m_MetaFlag & kAlignBytesFlag);

    // Typeless data: an array node of its own, aligned after.
    const TypeTree& raw = Node("m_Raw");
    EXPECT_EQ(raw.m_Type, "TypelessData");
    EXPECT_EQ(raw.m_IsArray, 1);
    EXPECT_EQ(raw.m_ByteSize, -1);
    EXPECT_TRUE(raw.m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ(ChildNames(raw), (std::vector<std::string>{"size:SInt32", "data:UInt8"}));

    // The class's own Align after the bool marks the bool.
    EXPECT_TRUE(Node("m_Flag").m_MetaFlag & kAlignBytesFlag);
    // Padding after the bool is not counted in its size.
    EXPECT_EQ(Node("m_Flag").m_ByteSize, 1);
}

TEST_F(TypeTrees, MetaFlagsAreInheritedWithoutTheChildAlignmentMark)
{
    const TypeTree& settings = Node("m_Settings");
    // An exact comparison: the flag given in Transfer is there and nothing was added, since no
    // child of the settings is aligned.
    EXPECT_EQ(settings.m_MetaFlag, 0x10);
    // A node's flags are its own combined with its parent's. The vector adds kSmallFloatVector to
    // the inherited 0x10, and x then inherits both.
    EXPECT_EQ(Node("m_Settings.m_Offset").m_MetaFlag, kSmallFloatVector | 0x10);
    EXPECT_EQ(Node("m_Settings.m_Offset.x").m_MetaFlag, kSmallFloatVector | 0x10);
    EXPECT_EQ(settings.m_ByteSize, 16);
    EXPECT_EQ(Node("m_Settings.m_Offset").m_ByteOffset, OffsetOf(&m_Subject->m_Settings.offset));
    // Children of an aligned parent do not inherit its mark.
    EXPECT_FALSE(Node("m_Label.Array").m_MetaFlag & kAnyChildUsesAlignBytesFlag);
}

TEST_F(TypeTrees, UnnumberedNodesOnlyWithTheFlag)
{
    // In the default tree the weight has an ordinary number, larger than that of z, which was
    // transferred before it.
    const int numbered = Node("m_Settings.m_Weight").m_Index;
    EXPECT_GT(numbered, Node("m_Settings.m_Offset.z").m_Index);

    TypeTree tree;
    // Goes into a separate tree, so that m_Tree keeps the default numbering for comparison.
    GenerateTypeTree(*m_Subject, tree, kDontNumberUnnumberedNodes);
    const TypeTree* weight = TypeTree::FindChildByPath(tree, "m_Settings.m_Weight");
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->m_Index, -1);
    // The next node takes the number the weight did not consume.
    EXPECT_EQ(TypeTree::FindChildByPath(tree, "m_Target")->m_Index, numbered);
}

TEST_F(TypeTrees, AssignmentCopiesStructureButNotPositions)
{
    TypeTree copy;
    // Kept apart from the declaration so that the assignment operator runs and not the copy
    // constructor.
    copy = m_Tree;
    const TypeTree* x = TypeTree::FindChildByPath(copy, "m_LocalPosition.x");
    ASSERT_NE(x, nullptr);
    // Offset and pointer belong to one particular object, so the copy drops them, while the byte
    // size describes the type and is kept.
    EXPECT_EQ(x->m_ByteOffset, -1);
    EXPECT_EQ(x->m_DirectPtr, nullptr);
    EXPECT_EQ(x->m_ByteSize, 4);
    // Father pointers must lead to nodes of the copy; pointing into the source tree, they would
    // dangle once that tree is gone.
    EXPECT_EQ(x->m_Father, TypeTree::FindChildByPath(copy, "m_LocalPosition"));
    EXPECT_EQ(copy.m_Children.front().m_Father, &copy);
    EXPECT_EQ(ChildNames(copy), ChildNames(m_Tree));
    EXPECT_EQ(copy.m_Index, m_Tree.m_Index);

    // Regenerating resets the tree first.
    GenerateTypeTree(*m_Subject, copy);
    // If the copied children had been kept, the new ones would have come on top and the count
    // would be higher.
    EXPECT_EQ(copy.m_Children.size(), m_Tree.m_Children.size());
}

TEST_F(TypeTrees, AlignWithoutChildrenChangesNothing)
{
    TypeTree root;
    // Driven by hand with a null object of size 0, so there is no base address to measure offsets
    // from.
    TypeTreeTransfer transfer(root, 0, nullptr, 0);
    transfer.BeginNode("Base", "Thing", nullptr, 0);
    transfer.Align();
    // There is no earlier child to mark, so the root keeps its flags at 0.
    EXPECT_EQ(root.m_MetaFlag, 0);
    float value = 0;
    transfer.TransferFloat(value, "m_Value");
    transfer.Align();
    // Now the float is the last child: the root gets just the ancestor mark, not the alignment
    // flag itself.
    EXPECT_EQ(root.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    transfer.EndNode();
    EXPECT_EQ(root.m_ByteSize, 4);
    // Without an object no offsets are recorded.
    EXPECT_EQ(root.m_Children.front().m_ByteOffset, -1);
}

TEST_F(TypeTrees, NamedObjectTree)
{
    // An object besides the fixture's m_Subject. TearDown does not know it, so the test destroys
    // it at its end.
    TestNamedAsset* asset = NewTestObject<TestNamedAsset>();
    TypeTree tree;
    GenerateTypeTree(*asset, tree);
    EXPECT_EQ(tree.m_Type, "NamedObject");
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Name:string"}));
    // Masked, because the string node also carries the mark for its aligned array.
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag & kMetaFlagHidden, kMetaFlagHidden);
    DestroySingleObject(asset);
}

TEST(TypeTreeRegistries, ConversionTableAndRenames)
{
    // Other statics may have added their own conversions earlier in this process.
    const size_t before = GetTypeNameConversionCount();
    RegisterTypeNameConversions();
    const size_t filled = GetTypeNameConversionCount();
    // Twenty entries are registered, but some may already be present. Starting from 0 the count is
    // exactly 20; starting from 3 it may be anything from 20 to 23.
    EXPECT_LE(filled, before + 20u);
    EXPECT_GE(filled, 20u);
    RegisterTypeNameConversions(); // filled once
    EXPECT_EQ(GetTypeNameConversionCount(), filled);
    EXPECT_EQ(GetTypeNameConversions("PPtr<FileTexture>"), (std::vector<std::string>{"PPtr<Texture2D>", "PPtr<Texture>"}));
    EXPECT_EQ(GetTypeNameConversions("Vector3f"), (std::vector<std::string>{"Vector2f", "Vector4f"}));
    EXPECT_EQ(GetTypeNameConversions("TypelessData"), (std::vector<std::string>{"dynamic_array"}));
    // A type without conversions gives an empty list.
    EXPECT_TRUE(GetTypeNameConversions("vector").empty());

    // The arguments are the class, the old name and the current name. Lookup goes by class and
    // current name, and several old names collect in one set; asking with an old name or another
    // class gives null.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterFieldRename("Camera", "ortho", "orthographic");
    const std::set<std::string>* renames = GetFieldRenames("Camera", "orthographic");
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(*renames, (std::set<std::string>{"is ortho graphic", "ortho"}));
    EXPECT_EQ(GetFieldRenames("Camera", "is ortho graphic"), nullptr);
    EXPECT_EQ(GetFieldRenames("Light", "orthographic"), nullptr);
}

// Parameter tables of GPU programs and the recognition of program texts.
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "Runtime/GfxDevice/GpuProgramParamTable.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Gives the ID for a name. A name not seen since the last cleanup gets a new one, so the order of
// calls decides the order of the IDs.
int ID(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

// Clears the name registry on both sides of each test, so IDs depend only on the names the test
// itself registers and none leak into later tests.
class GpuProgramParamTableTest : public testing::Test
{
protected:
    void SetUp() override { FastPropertyName::CleanupNames(); }
    void TearDown() override { FastPropertyName::CleanupNames(); }
};
} // namespace

TEST_F(GpuProgramParamTableTest, BuiltinMatrixParameterSetsOnlyItsEntry)
{
    GpuProgramParamTable table;
    table.AddMatrixParam(12, "glstate_matrix_mvp", 4, 4);
    table.AddMatrixParam(13, "_glesNormalMatrix", 3, 3);
    // Built-in matrix parameters go to a fixed array rather than the searchable list. They add
    // nothing to the value size and leave the index state new, as there is nothing to sort.
    EXPECT_TRUE(table.GetParams().empty());
    EXPECT_EQ(table.GetValueSize(), 0);
    EXPECT_EQ(table.GetIndexState(), GpuProgramParamTable::kIndexNew);
    const BuiltinMatrixParamBinding* builtins = table.GetBuiltinMatrixParams();
    EXPECT_EQ(builtins[0].location, 12);
    EXPECT_EQ(builtins[0].rows, 4);
    EXPECT_EQ(builtins[0].columns, 4);
    EXPECT_EQ(builtins[15].location, 13);
    EXPECT_EQ(builtins[15].rows, 3);
    // A location of -1 marks an entry that was not set. Entries 0 and 15 were filled above, so
    // those between must still hold it.
    for (int i = 1; i < 15; ++i)
        EXPECT_EQ(builtins[i].location, -1) << i;
}

TEST_F(GpuProgramParamTableTest, UnsortedAddsAreFoundAfterALazySort)
{
    // Registered in reverse, so the IDs run against the add order.
    const int c = ID("_C");
    const int b = ID("_B");
    const int a = ID("_A");
    // The IDs now run c, b, a from low to high, while the table receives _A first. A lookup that
    // relied on add order would miss.
    GpuProgramParamTable table;
    table.AddVectorParam(1, 4, "_A");
    table.AddMatrixParam(2, "_B", 4, 4);
    // A vector counts for 16 in the value size even with two components, as the total below shows:
    // 2 * 16 + 2 * 64 + 3 * 80 = 400.
    table.AddVectorParam(3, 2, "_C");
    table.AddMatrixParam(4, "_World2Shadow", 4, 4); // a built-in matrix property, not parameter
    table.AddTextureParam(5, "_MainTex", 2);
    table.AddTextureParam(6, "_Detail", 4);
    table.AddTextureParam(7, "_Bump", 2);
    EXPECT_EQ(table.GetIndexState(), GpuProgramParamTable::kIndexDirty);
    // 2 vectors, 2 matrices, 3 textures.
    EXPECT_EQ(table.GetValueSize(), 2 * 16 + 2 * 64 + 3 * 80);

    // The first lookup does the sorting that the adds only flagged, so a find can reorder the list
    // behind GetParams.
    const GpuProgramParameter* found = table.FindVectorParam(c);
    EXPECT_EQ(table.GetIndexState(), GpuProgramParamTable::kIndexSorted);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->location, 3);
    // A vector is stored as one row whose column count is its number of components.
    EXPECT_EQ(found->rows, 1);
    EXPECT_EQ(found->columns, 2);
    EXPECT_EQ(found->arrayCount, 1);
    EXPECT_EQ(table.FindVectorParam(a)->location, 1);
    // Vectors and matrices share one list, so a find has to check the kind as well as the ID: _B
    // exists, but as a matrix.
    EXPECT_EQ(table.FindVectorParam(b), nullptr);
    EXPECT_EQ(table.FindMatrixParam(b)->location, 2);
    EXPECT_EQ(table.FindMatrixParam(ID("_World2Shadow"))->location, 4);
    EXPECT_EQ(table.FindMatrixParam(a), nullptr);

    const std::vector<GpuProgramParameter>& params = table.GetParams();
    ASSERT_EQ(params.size(), 4u);
    // Strictly increasing IDs are what a search over the sorted list needs.
    for (size_t i = 1; i < params.size(); ++i)
        EXPECT_LT(params[i - 1].nameID, params[i].nameID);
    // The ID of a built-in matrix property is negative as a signed int, so it sorts ahead of the
    // ordinary names although it was added last among the parameters.
    EXPECT_EQ(params[0].nameID, ID("_World2Shadow")); // negative as signed

    // Textures sit in a list of their own, are not among the four parameters above and come out
    // here in the order they were added.
    const std::vector<GpuProgramTextureParameter>& textures = table.GetTextureParams();
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0].nameID, ID("_MainTex"));
    EXPECT_EQ(textures[1].dimension, 4);
    EXPECT_EQ(textures[2].location, 7);

    // A texture leaves the index state alone; a new vector marks it for another sort.
    table.AddTextureParam(8, "_More", 2);
    EXPECT_EQ(table.GetIndexState(), GpuProgramParamTable::kIndexSorted);
    table.AddVectorParam(9, 4, "_D");
    EXPECT_EQ(table.GetIndexState(), GpuProgramParamTable::kIndexDirty);
    EXPECT_EQ(table.FindVectorParam(ID("_D"))->location, 9);
    EXPECT_EQ(table.FindVectorParam(c)->location, 3);
}

TEST_F(GpuProgramParamTableTest, SourceSupportByPrefix)
{
    struct Case
    {
        const char* text;
        int renderer;
        bool supported;
    };
    // The answer depends on prefix and renderer together: "!!GLES" passes on 8 but not on 7, and
    // "vs_2_0" fails on 8 but passes on 4. Text with no known prefix, the empty string included,
    // counts as supported.
    const Case cases[] = {
        {"!!ARBvp1.0 x", 8, false}, {"3.0-!!ARBfp1.0", 8, false}, {"!!GLSL", 8, false},
        {"!!GLES void main", 8, true}, {"!!GLES", 7, false},       {"vs_2_0", 8, false},
        {"agal_ps", 8, false},       {"sce_fp_rsx", 8, false},    {"!!error", 8, true},
        {"something", 7, true},      {"", 8, true},               {"vs_2_0", 4, true},
        {"!!ATIfs1.0", 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        RecordingGfxDevice device(static_cast<GfxDeviceRenderer>(c.renderer));
        // The function under test takes only the text, so the renderer has to reach it through the
        // global device.
        SetGfxDevice(&device);
        LogCapture log;
        EXPECT_EQ(IsGpuProgramSourceSupported(c.text), c.supported);
        EXPECT_EQ(log.CountInConsole("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"),
                  std::string(c.text) == "!!ATIfs1.0" ? 1 : 0);
        // The device is local to this iteration, so the global pointer is cleared before the
        // device is destroyed.
        SetGfxDevice(nullptr);
    }
}

namespace
{
struct FactoryCall
{
    int count = 0;
    std::string source;
    ShaderLang::SubProgram* owner = nullptr;
};
// The factory is a plain function pointer with no context argument, so it reports what it received
// through this shared record.
FactoryCall s_FactoryCall;

// Records its arguments instead of compiling. The returned program belongs to the caller.
GpuProgram* MakeGlslProgram(ShaderLang::SubProgram& owner, const std::string& source, ShaderErrors&)
{
    ++s_FactoryCall.count;
    s_FactoryCall.source = source;
    s_FactoryCall.owner = &owner;
    return new TestGpuProgram(true);
}

using CreateGpuProgramTest = ShaderLibraryTest;
} // namespace

TEST_F(CreateGpuProgramTest, ProgramKindByPrefix)
{
    struct Case
    {
        const char* text;
        int renderer;
        bool created;
        const char* error;   // "" for none
        const char* console; // "" for none
        const char* glslText;
    };
    // An unrecognised text is quoted up to ten characters, so "0123456789abc" is reported as
    // "0123456789 ...". "!!error" has to match in full, as "!!errors" is unrecognised, whereas
    // "!!GLES" is a prefix and the text after it goes to the factory.
    const Case cases[] = {
        {"", 8, false, "Empty program string", "", nullptr},
        {"x", 8, false, "Unrecognized program string: x ...", "", nullptr},
        {"0123456789abc", 8, false, "Unrecognized program string: 0123456789 ...", "", nullptr},
        {"vs_1_1", 8, false, "", "", nullptr},
        {"!!ARBfp1.0\nMOV", 8, false, "", "", nullptr},
        {"!!error", 8, false, "", "Shader had programs with errors, disabling subshader\n", nullptr},
        {"!!errors", 8, false, "Unrecognized program string: !!errors ...", "", nullptr},
        {"!!ATIfs1.0", 8, false, "", "@TODO: found ATIfs1.0 shader; those are not supported anymore\n", nullptr},
        {"!!GLESvoid main(){}", 7, false, "", "", nullptr},
        {"!!GLESvoid main(){}", 8, true, "", "", "void main(){}"},
        {"!!GLES", 8, true, "", "", ""},
    };
    SetGlslGpuProgramFactory(&MakeGlslProgram);
    // Takes whatever errors come from building the owner, so that each case below starts with an
    // empty list of its own.
    ShaderErrors unused;
    ShaderLang::SubProgram owner("owner", unused);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The renderer comes from the device programs are made on.
        LibraryGfxDevice real(static_cast<GfxDeviceRenderer>(c.renderer));
        SetRealGfxDevice(&real);
        // The record outlives an iteration, so it is reset before each case or the call count
        // would add up.
        s_FactoryCall = FactoryCall();
        ShaderErrors errors;
        LogCapture log;
        // The qualified name bypasses the virtual override, so the base class code runs rather
        // than the test device's own version.
        std::unique_ptr<GpuProgram> program(m_Device.GfxDevice::CreateGpuProgram(owner, c.text, errors));
        EXPECT_EQ(program != nullptr, c.created);
        if (*c.error == '\0')
            EXPECT_TRUE(errors.IsEmpty());
        else
        {
            // Must stop here on an empty list, because the next line dereferences its first
            // element.
            ASSERT_EQ(errors.GetCount(), 1u);
            const ShaderError& error = *errors.GetErrors().begin();
            EXPECT_EQ(error.message, c.error);
            EXPECT_EQ(error.line, -1);
            EXPECT_FALSE(error.warning);
        }
        EXPECT_EQ(log.Console(), c.console);
        // A null glslText means the factory must not be reached. An empty one is not null, so a
        // bare "!!GLES" still expects one call, with empty source.
        EXPECT_EQ(s_FactoryCall.count, c.glslText ? 1 : 0);
        if (c.glslText)
        {
            EXPECT_EQ(s_FactoryCall.source, c.glslText);
            EXPECT_EQ(s_FactoryCall.owner, &owner);
        }
        SetRealGfxDevice(nullptr);
    }

    // Without a GLSL program maker the ES 2.0 text gives nothing.
    SetGlslGpuProgramFactory(nullptr);
    ShaderErrors errors;
    EXPECT_EQ(m_Device.GfxDevice::CreateGpuProgram(owner, "!!GLES", errors), nullptr);
}

TEST_F(CreateGpuProgramTest, SubProgramAsksTheDeviceWithItselfAsOwner)
{
    ShaderErrors errors;
    // Drops the calls made so far, so that the count below covers only the constructor of sub.
    m_Device.ClearCalls();
    ShaderLang::SubProgram sub("!!GLES text", errors);
    ASSERT_EQ(m_Device.CountSlot(GfxSlot::CreateGpuProgram), 1);
    const RecordingGfxDevice::Call& call = m_Device.GetCalls().back();
    // The device gets the address of the sub-program while its constructor is still running.
    EXPECT_EQ(call.pointers[0], &sub);
    EXPECT_EQ(call.pointers[1], &errors);
    EXPECT_EQ(call.text, "!!GLES text");
    ASSERT_NE(sub.GetGpuProgram(), nullptr);
    EXPECT_EQ(sub.GetGpuProgram()->GetKind(), GpuProgram::kKindGLSLES20);
    EXPECT_TRUE(sub.GetGpuProgram()->IsSupported());

    // One table for every fog mode, or one each.
    EXPECT_EQ(sub.GetParamTableCount(), 1);
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(&sub.GetParams(mode), &sub.GetParams(0));
    // Splits the shared table into four. A vector added for mode 2 then raises only that table's
    // value size to 16 and leaves mode 1 at 0.
    sub.SetupFogTables(true);
    EXPECT_EQ(sub.GetParamTableCount(), 4);
    sub.GetParams(2).AddVectorParam(0, 4, "_Color");
    EXPECT_EQ(sub.GetParams(2).GetValueSize(), 16);
    EXPECT_EQ(sub.GetParams(1).GetValueSize(), 0);
    // A negative mode falls back to table 0 instead of indexing out of range.
    EXPECT_EQ(&sub.GetParams(-1), &sub.GetParams(0));
    EXPECT_EQ(sub.GetChannels().GetTargetMap(), 0u);
}

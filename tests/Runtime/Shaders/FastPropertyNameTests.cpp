#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
int Register(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

std::string NameOf(int index)
{
    FastPropertyName id;
    id.index = index;
    return id.GetName();
}

// The lock-free lookup from UTF-16 units, as a managed string holds them.
bool FindUnits(const std::string& name, int& id)
{
    const std::u16string units(name.begin(), name.end());
    return FastPropertyName::FindRegisteredAscii(reinterpret_cast<const uint16_t*>(units.data()), units.size(), id);
}

class FastPropertyNameTest : public testing::Test
{
protected:
    void SetUp() override { FastPropertyName::CleanupNames(); }
    void TearDown() override { FastPropertyName::CleanupNames(); }
};
} // namespace

TEST_F(FastPropertyNameTest, BuiltinAndOrdinaryIDs)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        const char* readBack;
    };
    const Case cases[] = {
        {"_Time", 0x40000030, "_Time"},
        {"_World2Shadow1", 0x80000003, "_World2Shadow1"},
        {"tovak_World2Shadow0", 0x80000002, "_World2Shadow"},
        {"glstate_light1_position", 0x40000005, "tovak_LightPosition1"},
        {"glstate_light3_attenuation", 0x4000000F, "tovak_LightAtten3"},
        {"black", 0xC0000001, "black"},
        {"tovak_RandomRotation16", 0xC000000D, "tovak_RandomRotation16"},
        {"_glesFogParams", 0x4000005F, "_glesFogParams"},
        // Built-in vectors although the textures themselves are ordinary names.
        {"_LightTextureB0_TexelSize", 0x4000004B, "_LightTextureB0_TexelSize"},
        {"_GUIClipTexture_TexelSize", 0x4000004C, "_GUIClipTexture_TexelSize"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(static_cast<int>(c.id), Register(c.name)) << c.name;
        EXPECT_EQ(c.readBack, NameOf(static_cast<int>(c.id))) << c.name;
    }

    // Ordinary names count from 0 in order of first registration; names are case-sensitive,
    // and the GPU-program matrix table is not searched.
    EXPECT_EQ(0, Register("White"));
    EXPECT_EQ(1, Register("_MainTex"));
    EXPECT_EQ(0, Register("White"));
    EXPECT_EQ(2, Register("_LightTextureB0"));
    EXPECT_EQ(3, Register("glstate_matrix_mvp"));
    EXPECT_EQ(4, Register(""));
    EXPECT_EQ(4, Register(""));
    EXPECT_EQ("", NameOf(4));
    EXPECT_EQ("_MainTex", NameOf(1));
    // A built-in keeps its ID when registered again through the registry.
    EXPECT_EQ(0x40000030, Register("_Time"));
}

TEST_F(FastPropertyNameTest, NamesOfUnknownIDs)
{
    EXPECT_EQ("<noninit>", NameOf(-1));
    EXPECT_EQ("<noninit>", NameOf(0));
    Register("_A");
    EXPECT_EQ("<noninit>", NameOf(12345));
    // Built-in indices past their tables were never handed out.
    EXPECT_EQ("<noninit>", NameOf(0x40000060));
    EXPECT_EQ("<noninit>", NameOf(0x8000000C));
    EXPECT_EQ("<noninit>", NameOf(static_cast<int>(0xC000000E)));
    EXPECT_EQ("white", NameOf(static_cast<int>(0xC0000000)));
}

TEST_F(FastPropertyNameTest, CleanupStartsAFreshRegistry)
{
    EXPECT_EQ(0, Register("_A"));
    EXPECT_EQ(1, Register("_B"));
    FastPropertyName::CleanupNames();
    EXPECT_EQ("<noninit>", NameOf(1));
    EXPECT_EQ(0, Register("_B"));
}

// Units find what bytes registered, and nothing else: not a name never registered, not one a
// unit past ASCII would spell though its low byte matches, not before the first registration.
TEST_F(FastPropertyNameTest, RegisteredNamesAreFoundFromTheirUnits)
{
    int id = 7;
    EXPECT_FALSE(FindUnits("_Color", id));
    EXPECT_EQ(7, id);
    const char* const names[] = {"", "_Color", "_MainTex", "_Glossiness_Of_A_Long_Property_Name", "_LightColor0"};
    for (const char* name : names)
    {
        const int registered = Register(name);
        int found = -1;
        EXPECT_TRUE(FindUnits(name, found)) << name;
        EXPECT_EQ(registered, found) << name;
    }
    EXPECT_FALSE(FindUnits("_Colour", id));
    EXPECT_FALSE(FindUnits("_Colo", id));
    const uint16_t wide[] = {'_', 'C', 'o', 'l', 'o', 0x172};
    EXPECT_FALSE(FastPropertyName::FindRegisteredAscii(wide, std::size(wide), id));
    Register("_Farbe\xC3\xA4");
    const uint16_t latin[] = {'_', 'F', 'a', 'r', 'b', 'e', 0xC3, 0xA4};
    EXPECT_FALSE(FastPropertyName::FindRegisteredAscii(latin, std::size(latin), id));
}

TEST_F(FastPropertyNameTest, ConcurrentRegistration)
{
    // Four threads register shared names (each in its own order) and names of their own at once,
    // and look up the names the others registered while the table grows under them: every text
    // must end up with exactly one ID, distinct IDs, and the ID a later lookup under no
    // contention gives.
    constexpr int kThreads = 4;
    constexpr int kNames = 601; // a prime, so each thread's stride visits every shared name
    struct Seen
    {
        std::vector<int> shared = std::vector<int>(kNames, -1);
        std::vector<int> own;
        std::vector<std::pair<std::string, int>> others;
        // Lookups from UTF-16 units without the lock, of names another thread may be registering.
        std::vector<std::pair<std::string, int>> found;
    };
    auto worker = [](int self, Seen* seen) {
        for (int step = 0; step < kNames; ++step)
        {
            const int i = (step * (2 * self + 1) + self * 97) % kNames;
            const std::string shared = "_Shared" + std::to_string(i);
            seen->shared[i] = Register(shared.c_str());
            const std::string mine = "_Own" + std::to_string(self) + "_" + std::to_string(step);
            seen->own.push_back(Register(mine.c_str()));
            FastPropertyName id;
            id.index = seen->own.back();
            EXPECT_STREQ(mine.c_str(), id.GetName());
            const std::string other = "_Own" + std::to_string((self + 1) % kThreads) + "_" + std::to_string(step);
            const std::string ahead = "_Shared" + std::to_string((i + 1) % kNames);
            for (const std::string* name : {&other, &ahead})
                if (int id = -1; FindUnits(*name, id))
                    seen->found.emplace_back(*name, id);
            seen->others.emplace_back(other, Register(other.c_str()));
        }
    };
    Seen seen[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t, &seen[t]);
    for (std::thread& thread : threads)
        thread.join();

    std::set<int> all;
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(seen[0].shared, seen[t].shared) << t;
        all.insert(seen[t].shared.begin(), seen[t].shared.end());
        all.insert(seen[t].own.begin(), seen[t].own.end());
        for (int step = 0; step < kNames; ++step)
        {
            const std::string mine = "_Own" + std::to_string(t) + "_" + std::to_string(step);
            EXPECT_EQ(seen[t].own[step], Register(mine.c_str())) << mine;
        }
        for (const auto& [name, id] : seen[t].others)
            EXPECT_EQ(id, Register(name.c_str())) << name;
        for (const auto& [name, id] : seen[t].found)
            EXPECT_EQ(id, Register(name.c_str())) << name;
    }
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ(seen[0].shared[i], Register(("_Shared" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(static_cast<size_t>((kThreads + 1) * kNames), all.size());
    EXPECT_EQ(0, *all.begin());
    EXPECT_EQ((kThreads + 1) * kNames - 1, *all.rbegin());
}

TEST(BuiltinShaderParamNames, TablesAndAliases)
{
    struct Table
    {
        int count;
        bool (*find)(const char*, int&);
        const char* (*get)(int);
    };
    const Table tables[] = {
        {BuiltinShaderParamNames::kMatrixParamCount, &BuiltinShaderParamNames::FindMatrixParam,
         &BuiltinShaderParamNames::GetMatrixParamName},
        {BuiltinShaderParamNames::kVectorCount, &BuiltinShaderParamNames::FindVector, &BuiltinShaderParamNames::GetVectorName},
        {BuiltinShaderParamNames::kMatrixCount, &BuiltinShaderParamNames::FindMatrix, &BuiltinShaderParamNames::GetMatrixName},
        {BuiltinShaderParamNames::kTexEnvCount, &BuiltinShaderParamNames::FindTexEnv, &BuiltinShaderParamNames::GetTexEnvName},
    };
    for (const Table& table : tables)
    {
        // Every entry is found at its own index: the lists hold no duplicates.
        for (int i = 0; i < table.count; ++i)
        {
            const char* name = table.get(i);
            ASSERT_NE(nullptr, name);
            int index = -1;
            EXPECT_TRUE(table.find(name, index)) << name;
            EXPECT_EQ(i, index) << name;
        }
        EXPECT_EQ(nullptr, table.get(table.count));
        EXPECT_EQ(nullptr, table.get(-1));
        int index = -1;
        EXPECT_FALSE(table.find("", index));
    }

    int index = -1;
    EXPECT_EQ(std::string("_glesNormalMatrix"), BuiltinShaderParamNames::GetMatrixParamName(15));
    EXPECT_TRUE(BuiltinShaderParamNames::FindVector("glstate_light2_diffuse", index));
    EXPECT_EQ(2, index);
    EXPECT_TRUE(BuiltinShaderParamNames::FindMatrix("tovak_World2Shadow", index));
    EXPECT_EQ(2, index);
    EXPECT_TRUE(BuiltinShaderParamNames::FindMatrix("tovak_World2Shadow3", index));
    EXPECT_EQ(5, index);
    EXPECT_FALSE(BuiltinShaderParamNames::FindTexEnv("White", index));
    EXPECT_FALSE(BuiltinShaderParamNames::FindTexEnv("_LightTextureB0", index));
    EXPECT_FALSE(BuiltinShaderParamNames::FindVector("_time", index));
}

// The game's table readers on outside bytes, through the game assembly in the embedded runtime:
// the deciphered text (one character per byte) handed to the reader byte 0 chooses. Nothing may
// raise.
//
// Readers by selector, in filing order, append only:
//   0 UIText.ReadTable   1 ItemText.ReadTable   2 the shared table reader, every column as each kind
//   3 territory levels   4 territory skills    5 territory defaults   6 territories   7 units   8 upgrade grid
//   9 balance   10 balance index   11 parts   12 start items   13 skills   14 home start   15 start bonus
//   16 profile   17 fixed rows   18 levels   19 support offers   20 growth rows   21 pair rows
//   22 rival templates   23 calendar   24 stages   25 event plans   26 random events   27 hints   28 tips
//   29 the home scene's name candidates   30 trap settings   31 prop rows   32 stage records
//   33 the rank table   34 quiz questions   35 quiz levels   36 territory boost tiers   37 leader boost tiers
//   38 the parts shop list   39 energy store prices   40 currency store packs

#include "tests/fuzz/FuzzTarget.h"

#include "tests/fuzz/FuzzManagedString.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <iterator>
#include <vector>

namespace
{
// Methods of the game assembly, then of the game's test assembly.
constexpr const char* kGameTableReaders[] = {
    "UIText:ReadTable(string)",
    "ItemText:ReadTable(string)",
    "GameFuzzSupport:ReadEveryKind(string)",
    "GameFuzzSupport:ReadTroopLevels(string)",
    "GameFuzzSupport:ReadTroopSkills(string)",
    "GameFuzzSupport:ReadTroopDefaults(string)",
    "GameFuzzSupport:ReadTroops(string)",
    "GameFuzzSupport:ReadUnits(string)",
    "GameFuzzSupport:ReadGrid(string)",
    "GameFuzzSupport:ReadBalance(string)",
    "GameFuzzSupport:ReadBalanceIndex(string)",
    "GameFuzzSupport:ReadParts(string)",
    "GameFuzzSupport:ReadStartItems(string)",
    "GameFuzzSupport:ReadSkills(string)",
    "GameFuzzSupport:ReadHomeStart(string)",
    "GameFuzzSupport:ReadStartBonus(string)",
    "GameFuzzSupport:ReadProfileRow(string)",
    "GameFuzzSupport:ReadFixedRows(string)",
    "GameFuzzSupport:ReadLevelRows(string)",
    "GameFuzzSupport:ReadSmallRows(string)",
    "GameFuzzSupport:ReadGrowthRows(string)",
    "GameFuzzSupport:ReadPairRows(string)",
    "GameFuzzSupport:ReadRivalTemplates(string)",
    "GameFuzzSupport:ReadCalendar(string)",
    "GameFuzzSupport:ReadStages(string)",
    "GameFuzzSupport:ReadEventPlans(string)",
    "GameFuzzSupport:ReadRandomEvents(string)",
    "GameFuzzSupport:ReadHints(string)",
    "TipLists:ReadTable(string)",
    "GameFuzzSupport:ReadNameChoices(string)",
    "GameFuzzSupport:ReadTraps(string)",
    "GameFuzzSupport:ReadProps(string)",
    "GameFuzzSupport:ReadStageRecord(string)",
    "GameFuzzSupport:ReadRanks(string)",
    "GameFuzzSupport:ReadQuizQuestions(string)",
    "GameFuzzSupport:ReadQuizLevels(string)",
    "GameFuzzSupport:ReadTerritoryTiers(string)",
    "GameFuzzSupport:ReadLeaderTiers(string)",
    "GameFuzzSupport:ReadShopList(string)",
    "GameFuzzSupport:ReadEnergyPrices(string)",
    "GameFuzzSupport:ReadCurrencyPacks(string)",
};

const std::vector<MonoMethod*>& TableReaders()
{
    static const std::vector<MonoMethod*> readers = [] {
        TovakFuzz::QuietEngineOutput();
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        TOVAK_FUZZ_CHECK(runtime.Error().empty());
        TOVAK_FUZZ_CHECK(runtime.Game() != nullptr);
        std::string error;
        MonoImage* tests = runtime.Assembly("GameTests.dll", error);
        TOVAK_FUZZ_CHECK(tests != nullptr);
        std::vector<MonoMethod*> found;
        for (const char* reader : kGameTableReaders)
        {
            MonoMethod* method = runtime.FindGameMethod(reader);
            if (method == nullptr)
                if (MonoMethodDesc* desc = mono_method_desc_new(reader, true))
                {
                    method = mono_method_desc_search_in_image(desc, tests);
                    mono_method_desc_free(desc);
                }
            TOVAK_FUZZ_CHECK(method != nullptr);
            found.push_back(method);
        }
        return found;
    }();
    return readers;
}
} // namespace

TOVAK_FUZZ_TARGET(game_tables)
{
    if (size == 0)
        return 0;
    const std::vector<MonoMethod*>& readers = TableReaders();
    // One character per byte.
    std::vector<mono_unichar2> units(data + 1, data + size);
    MonoString* text = TovakFuzz::NewManagedString(units);
    void* args[] = {text};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(readers[data[0] % readers.size()], nullptr, args, &exception);
    TovakFuzz::CheckNoManagedException(exception);
    return 0;
}

TOVAK_FUZZ_PREPARE(game_tables)
{
    (void)TableReaders();
}

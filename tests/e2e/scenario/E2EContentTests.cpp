/*
 * Tests the scenario's content preconditions from one good set of facts and probe lines. The first
 * test expects no failure from that set; the second breaks it in one way per case and expects
 * exactly the one matching message. Each case therefore also shows that its change trips no other
 * check, which holds only while the good values satisfy all the checks at once. The cases edit
 * probe lines by index, so the order of GoodLines is part of the arrangement.
 */
#include "e2e/scenario/E2EContent.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The demo content's shape: 45 enemy territories, the second 300 units right of the first.
E2EContentFacts GoodFacts()
{
    E2EContentFacts facts;
    facts.kinds.assign(45, 1);
    facts.mapPositions.assign(45, {0.0, 0.0});
    // The first two positions differ by exactly 300 in x and nothing in y, as the check demands.
    // The remaining territories' positions are not examined.
    facts.mapPositions[0] = {-200.0, 100.0};
    facts.mapPositions[1] = {100.0, 100.0};
    facts.attackEnergyCost = 1;
    facts.textPeriodDays = 30.0;
    facts.missionSeconds = 20;
    // At 30 seconds a day, a run of 150 seconds spans 5 days, so an interval of 100 lies well
    // beyond it.
    facts.planIntervalDays = 100;
    facts.secondsPerDay = 30.0;
    facts.pricesRead = true;
    // A new game's energy maximum of 30 plus the expansion of 100 makes 130, under this ceiling.
    facts.energyCeiling = 200;
    facts.packAmounts = {10, 50, 120, 500};
    // Of these limits only the one at index 2 is compared, with the 500 gold of the opening state
    // line.
    facts.packLimits = {999, 999, 9999, 9999};
    // The battle field: side 0 comes from larger x toward side 1's formation and the fortress.
    facts.stageRead = true;
    facts.heroLife = 170;
    // From here the x positions must rise in order: fortress at -36, side 1 from -30 to -24, side
    // 0 from 24.
    facts.fortressX = -36.0;
    facts.side0MinX = 24.0;
    facts.side0MaxX = 30.0;
    facts.side1MinX = -30.0;
    facts.side1MaxX = -24.0;
    facts.attackHeroX = 22.0;
    // The zone ends at -36 + 50 = 14, and the hero at 22 starts beyond it.
    facts.zoneDepth = 50.0;
    facts.attackersPerDefender = 3;
    // 25 defenders taking 3 attackers each can hold 75, well over the 25 who come.
    facts.stockTotals.assign(45, 25);
    facts.openingLivingTroops = 25;
    return facts;
}

// Both state lines before the CombatScene controller must show no own territory, and the later one
// supplies the starting gold and energy. The state between the two controllers is passed over, so
// its "own 1" does no harm. In the campaign only the first state counts, which is why the closing
// line may say day 1.
std::vector<std::string> GoodLines()
{
    // The all-zero no-drag rectangles are skipped as empty even though they touch the tap at (0,
    // 0). The real ones miss both taps: the third spans x -390 to 90 but starts at y 100, above
    // the centre.
    return {
        "probe: state day 0 gold 0 gems 0 energy 0/0 own 0 garrison0 0 guide true slot 0",
        "probe: state day 0 gold 500 gems 20 energy 30/30 own 0 garrison0 25 guide true slot 0",
        "probe: controller CombatScene mode 1",
        "probe: state day 0 gold 500 gems 20 energy 30/30 own 1 garrison0 25 guide true slot 0",
        "probe: controller CampaignScene mode 0",
        "probe: no-drag 0,0,0,0 0,0,0,0 0,0,0,0",
        "probe: no-drag -480,256,960,64 -480,-386,120,300 -390,100,480,200",
        "probe: state day 0 gold 500 gems 20 energy 30/30 own 1 garrison0 25 guide true slot 0",
        "probe: state day 1 gold 500 gems 20 energy 30/30 own 1 garrison0 25 guide true slot 0",
    };
}

TEST(E2EContent, TheDemoShapeMeetsEveryPrecondition)
{
    // The third argument is the run's length in seconds, which the planning interval is measured
    // against.
    EXPECT_EQ(E2EContentFailures(GoodFacts(), GoodLines(), 150.0), std::vector<std::string>{});
}

TEST(E2EContent, EachBrokenPreconditionFailsWithItsOwnMessage)
{
    // Several cases sit right on a limit: a ceiling of 129 against the needed 130, an interval of
    // 5 days against a run of 5, and 8 defenders holding 24 of 25 attackers. Where one edit would
    // trip two checks, the case moves both values: territories 0 and 1 go to y 705 together, so
    // the neighbour stays in line and only the centring range fails.
    const struct
    {
        const char* name;
        // Receives the copies to edit. The indices used on the lines are positions in GoodLines: 1
        // is the last state before the battle, 6 the filled no-drag line and 7 the first campaign
        // state. Adding or moving a line there means adjusting these cases.
        std::function<void(E2EContentFacts&, std::vector<std::string>&)> breakIt;
        const char* failure;
    } cases[] = {
        {"44 territories", [](E2EContentFacts& f, auto&) { f.kinds.pop_back(); },
         "the troop table holds 44 territories, not 45"},
        {"one owned in the table", [](E2EContentFacts& f, auto&) { f.kinds[7] = 0; },
         "territory 7 is the player's at start: all 45 must be enemy-held"},
        {"one owned in the state", [](auto&, std::vector<std::string>& l) { l[1].replace(l[1].find("own 0"), 5, "own 1"); },
         "the state before the opening battle holds own territories: probe: state day 0 gold 500 gems 20 energy "
         "30/30 own 1 garrison0 25 guide true slot 0"},
        {"neighbour off the line", [](E2EContentFacts& f, auto&) { f.mapPositions[1].second = 140.0; },
         "territory 1 stands at (300, 40) from territory 0, not 300 units to its right within reach (< 500)"},
        {"territory 0 past the range", [](E2EContentFacts& f, auto&) { f.mapPositions[0].second = 705.0; f.mapPositions[1].second = 705.0; },
         "territory 0 at (-200, 705) is outside +-1568 x +-704 of the map centre: centring on it is clamped"},
        {"no review period", [](E2EContentFacts& f, auto&) { f.textPeriodDays = 0.0; },
         "the review period is 0 days: the review is never due on day 0"},
        {"a longer battle", [](E2EContentFacts& f, auto&) { f.missionSeconds = 300; },
         "a battle lasts 300 s, not the 20 s the waits are set for"},
        {"an attack within the run", [](E2EContentFacts& f, auto&) { f.planIntervalDays = 5; },
         "the castle AI plans an attack every 5 days, within the run's 5 days"},
        {"no price table", [](E2EContentFacts& f, auto&) { f.pricesRead = false; }, "the energy price table gives no prices"},
        {"two packs", [](E2EContentFacts& f, auto&) { f.packLimits.resize(2); },
         "the currency pack table holds 2 packs, no pack 2"},
        {"too little energy", [](E2EContentFacts& f, auto&) { f.attackEnergyCost = 31; },
         "a new game's energy 30 is below the attack's cost 31"},
        {"a low ceiling", [](E2EContentFacts& f, auto&) { f.energyCeiling = 129; },
         "a new game's energy maximum 30 + 100 is above the price table's ceiling 129"},
        {"a low holding limit", [](E2EContentFacts& f, auto&) { f.packLimits[2] = 499; },
         "a new game's gold 500 is above pack 2's holding limit 499"},
        {"no battle", [](auto&, std::vector<std::string>& l) { l.erase(l.begin(), l.begin() + 2); },
         "no state line before the opening battle"},
        {"the campaign on day 3", [](auto&, std::vector<std::string>& l) { l[7].replace(l[7].find("day 0"), 5, "day 3"); },
         "the campaign opens on day 3, not day 0, when the review is due"},
        {"a notice over marker 1", [](auto&, std::vector<std::string>& l) { l[6] += " 250,-50,100,100"; },
         "the no-drag rectangle 250,-50,100,100 covers the map tap at (300, 0)"},
        {"a drawer over the centre", [](auto&, std::vector<std::string>& l) { l[6] = "probe: no-drag -480,-386,480,386"; },
         "the no-drag rectangle -480,-386,480,386 covers the map tap at (0, 0)"},
        {"a hero without life", [](E2EContentFacts& f, auto&) { f.heroLife = 0; },
         "the hero starts a battle with life 0: it falls at its first hit"},
        {"no troop with life", [](E2EContentFacts& f, auto&) { f.openingLivingTroops = 0; },
         "territory 0's garrison holds no troop with life: no side 0 survives the opening battle"},
        {"no stage record", [](E2EContentFacts& f, auto&) { f.stageRead = false; },
         "the battle's stage record could not be read"},
        {"defenders among the attackers", [](E2EContentFacts& f, auto&) { f.side1MaxX = 25.0; },
         "the fortress at x -36 does not stand behind side 1's formation (x -30 to 25) as seen from side 0's (x 24 to 30)"},
        {"too few defenders", [](E2EContentFacts& f, auto&) { f.stockTotals[1] = 8; },
         "territory 1's 8 defenders cannot take territory 0's 25 attackers 3 each: the rest march on the fortress"},
        // The AI truncates positions: 14.5 is an intruder of a zone ending at 14.
        {"the hero inside the zone", [](E2EContentFacts& f, auto&) { f.attackHeroX = 14.5; },
         "the attacking hero starts at x 14.5, within the zone side 1 holds (up to x 14)"},
        {"no map", [](auto&, std::vector<std::string>& l) { l.erase(l.begin() + 5, l.begin() + 7); },
         "no no-drag line: the map's rectangles were never shown"},
    };
    for (const auto& c : cases)
    {
        // Fresh copies for each case keep one case's damage out of the next.
        E2EContentFacts facts = GoodFacts();
        std::vector<std::string> lines = GoodLines();
        c.breakIt(facts, lines);
        // Comparing whole vectors rejects an extra message as well as a missing or reworded one.
        // EXPECT lets the remaining cases run, and the name tells which one failed.
        EXPECT_EQ(E2EContentFailures(facts, lines, 150.0), std::vector<std::string>{c.failure}) << c.name;
    }
}
} // namespace

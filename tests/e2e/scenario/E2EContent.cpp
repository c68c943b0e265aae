#include "e2e/scenario/E2EContent.h"

#include "e2e/scenario/E2EScenario.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
// What the scenario's taps and waits were written for.
constexpr size_t kTerritories = 45;
constexpr double kNeighbourOffset = 300.0; // territory 1 right of territory 0, where the scenario taps
constexpr double kNeighbourReach = 500.0;
constexpr double kCentringRangeX = 1568.0; // how far the map centres on a territory unclamped
constexpr double kCentringRangeY = 704.0;
constexpr int kMissionSeconds = 20;
constexpr int kExpansion = 100;
constexpr size_t kGoldPack = 2;
// The map taps: marker 0 at the centre and marker 1 beside it.
constexpr double kMapTaps[][2] = {{0.0, 0.0}, {kNeighbourOffset, 0.0}};

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

bool StartsWith(const std::string& line, const char* prefix)
{
    return line.rfind(prefix, 0) == 0;
}

// The no-drag line's rectangles "x,y,w,h".
std::vector<std::vector<double>> NoDragRects(const std::string& line)
{
    std::vector<std::vector<double>> rects;
    size_t at = line.find(' ', std::string("probe: no-drag").size());
    while (at != std::string::npos)
    {
        const size_t next = line.find(' ', at + 1);
        const std::string word = line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        std::vector<double> rect(4, 0.0);
        if (std::sscanf(word.c_str(), "%lf,%lf,%lf,%lf", &rect[0], &rect[1], &rect[2], &rect[3]) == 4)
            rects.push_back(rect);
        at = next;
    }
    return rects;
}

// Both battles must end by the time running out, not by the fortress's or the hero's fall.
// - The opening battle's attacker is its defender, and such a battle deals side 0 no damage: its
//   hero and troops outlast any length of it, given a hero and a troop with life (a unit at 0
//   life falls at its first hit, even one of 0); the campaign after it needs the survivors.
// - No bound from the tables shows the fortress outlasting either battle, or the hero the attack:
//   a fortress's life is its level's value (1 to 3 in the demo), so one strike can end a battle,
//   and side 0 can walk to it within the battle (the demo's troops in about 12 s); and side 1 can
//   deal the hero's life many times over. What holds them off is side 1's screen, which
//   the battle AI keeps only on this arrangement: the fortress behind side 1's formation as seen
//   from side 0's; a defender for every few attackers (a side-1 unit that enough side-0 units
//   already target takes no more, and the rest march on); and the attacking hero starting beyond
//   the zone side 1 holds, so it is no intruder while side 0 stands. These are checked; that the
//   screen lasts the battle only the run's own "Time ran out" shows.
template <typename Fail>
void BattleFailures(const E2EContentFacts& facts, Fail fail)
{
    if (facts.heroLife <= 0)
        fail("the hero starts a battle with life " + std::to_string(facts.heroLife) + ": it falls at its first hit");
    if (facts.stockTotals.size() < 2)
        return; // the territory count fails on its own
    if (facts.openingLivingTroops <= 0)
        fail("territory 0's garrison holds no troop with life: no side 0 survives the opening battle");
    if (!facts.stageRead)
    {
        fail("the battle's stage record could not be read");
        return;
    }
    if (!(facts.fortressX < facts.side1MinX && facts.side1MaxX < facts.side0MinX))
        fail("the fortress at x " + Number(facts.fortressX) + " does not stand behind side 1's formation (x " +
             Number(facts.side1MinX) + " to " + Number(facts.side1MaxX) + ") as seen from side 0's (x " +
             Number(facts.side0MinX) + " to " + Number(facts.side0MaxX) + ")");
    const int attackers = facts.stockTotals[0];
    const int defenders = facts.stockTotals[1];
    if (defenders * facts.attackersPerDefender < attackers)
        fail("territory 1's " + std::to_string(defenders) + " defenders cannot take territory 0's " +
             std::to_string(attackers) + " attackers " + std::to_string(facts.attackersPerDefender) +
             " each: the rest march on the fortress");
    // The AI takes both x positions truncated toward zero.
    const double zoneEnd = std::trunc(facts.fortressX + facts.zoneDepth);
    if (std::trunc(facts.attackHeroX) <= zoneEnd)
        fail("the attacking hero starts at x " + Number(facts.attackHeroX) + ", within the zone side 1 holds (up to x " +
             Number(zoneEnd) + ")");
}
} // namespace

std::vector<std::string> E2EContentFailures(const E2EContentFacts& facts, const std::vector<std::string>& lines,
                                            double runSeconds)
{
    std::vector<std::string> failures;
    auto fail = [&](const std::string& why) { failures.push_back(why); };

    // The tables.
    if (facts.kinds.size() != kTerritories)
        fail("the troop table holds " + std::to_string(facts.kinds.size()) + " territories, not 45");
    for (size_t i = 0; i < facts.kinds.size(); ++i)
        if (facts.kinds[i] == 0)
        {
            fail("territory " + std::to_string(i) + " is the player's at start: all 45 must be enemy-held");
            break;
        }
    if (facts.mapPositions.size() >= 2)
    {
        const auto [x0, y0] = facts.mapPositions[0];
        const auto [x1, y1] = facts.mapPositions[1];
        if (x1 - x0 != kNeighbourOffset || y1 != y0 || std::hypot(x1 - x0, y1 - y0) >= kNeighbourReach)
            fail("territory 1 stands at (" + Number(x1 - x0) + ", " + Number(y1 - y0) +
                 ") from territory 0, not 300 units to its right within reach (< 500)");
        if (std::fabs(x0) > kCentringRangeX || std::fabs(y0) > kCentringRangeY)
            fail("territory 0 at (" + Number(x0) + ", " + Number(y0) +
                 ") is outside +-1568 x +-704 of the map centre: centring on it is clamped");
    }
    if (!(facts.textPeriodDays > 0.0))
        fail("the review period is " + Number(facts.textPeriodDays) + " days: the review is never due on day 0");
    if (facts.missionSeconds != kMissionSeconds)
        fail("a battle lasts " + std::to_string(facts.missionSeconds) + " s, not the 20 s the waits are set for");
    BattleFailures(facts, fail);
    if (facts.secondsPerDay > 0.0)
    {
        const double days = std::floor(runSeconds / facts.secondsPerDay);
        if (facts.planIntervalDays <= days)
            fail("the castle AI plans an attack every " + std::to_string(facts.planIntervalDays) +
                 " days, within the run's " + Number(days) + " days");
    }
    else
        fail("a campaign day lasts " + Number(facts.secondsPerDay) + " s");
    if (!facts.pricesRead)
        fail("the energy price table gives no prices");
    if (facts.packLimits.size() <= kGoldPack)
        fail("the currency pack table holds " + std::to_string(facts.packLimits.size()) + " packs, no pack 2");

    // The new game's state lines before the opening battle, and the campaign's first one after it.
    std::map<std::string, double> start, campaign, fields;
    bool started = false, battle = false, inCampaign = false, campaignRead = false;
    for (const std::string& line : lines)
    {
        if (StartsWith(line, "probe: controller CombatScene"))
            battle = true;
        if (StartsWith(line, "probe: controller CampaignScene"))
            inCampaign = true;
        if (!E2EStateFields(line, fields))
            continue;
        if (!battle)
        {
            if (fields["own"] != 0.0)
                fail("the state before the opening battle holds own territories: " + line);
            start = fields;
            started = true;
        }
        else if (inCampaign && !campaignRead)
        {
            campaign = fields;
            campaignRead = true;
        }
    }
    if (!started)
        fail("no state line before the opening battle");
    else
    {
        if (start["energy"] < facts.attackEnergyCost)
            fail("a new game's energy " + Number(start["energy"]) + " is below the attack's cost " +
                 std::to_string(facts.attackEnergyCost));
        if (facts.pricesRead && start["energyMaximum"] + kExpansion > facts.energyCeiling)
            fail("a new game's energy maximum " + Number(start["energyMaximum"]) +
                 " + 100 is above the price table's ceiling " + std::to_string(facts.energyCeiling));
        if (facts.packLimits.size() > kGoldPack && start["gold"] > facts.packLimits[kGoldPack])
            fail("a new game's gold " + Number(start["gold"]) + " is above pack 2's holding limit " +
                 std::to_string(facts.packLimits[kGoldPack]));
    }
    if (!campaignRead)
        fail("no state line in the campaign after the opening battle");
    else if (campaign["day"] != 0.0)
        fail("the campaign opens on day " + Number(campaign["day"]) + ", not day 0, when the review is due");

    // The map points the scenario taps must be outside every no-drag rectangle.
    bool mapSeen = false;
    for (const std::string& line : lines)
    {
        if (!StartsWith(line, "probe: no-drag"))
            continue;
        mapSeen = true;
        for (const std::vector<double>& r : NoDragRects(line))
            for (const auto& tap : kMapTaps)
                // An empty one is a placeholder: the map prints them before its set-up.
                if (r[2] > 0.0 && r[3] > 0.0 &&
                    tap[0] >= r[0] && tap[0] <= r[0] + r[2] && tap[1] >= r[1] && tap[1] <= r[1] + r[3])
                {
                    fail("the no-drag rectangle " + Number(r[0]) + "," + Number(r[1]) + "," + Number(r[2]) + "," +
                         Number(r[3]) + " covers the map tap at (" + Number(tap[0]) + ", " + Number(tap[1]) + ")");
                    return failures;
                }
    }
    if (!mapSeen)
        fail("no no-drag line: the map's rectangles were never shown");
    return failures;
}

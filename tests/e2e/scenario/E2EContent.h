#pragma once

#include <string>
#include <utility>
#include <vector>

// What a new player's scenario takes for granted of the content. Each is checked before the
// run's stages, so a content change fails with its own message instead of a missing line later.

// The table values the scenario depends on, as a new game loads them (the driver reads them
// through the game's own loaders).
struct E2EContentFacts
{
    std::vector<int> kinds;                              // each territory's owner kind at start
    std::vector<std::pair<double, double>> mapPositions; // each territory's map position
    int attackEnergyCost = 0;                            // the balance table's first indexed value
    double textPeriodDays = 0.0;
    int missionSeconds = 0;
    int planIntervalDays = 0; // days between the castle AI's attack decisions
    double secondsPerDay = 0.0;
    bool pricesRead = false;
    int energyCeiling = 0;
    std::vector<int> packAmounts;
    std::vector<int> packLimits;
    std::string slotKey;     // the preference key of save slot 0
    std::string newGameTree; // the save tree's text a new game writes, before the name is set

    // The battles: the opening one on territory 0 and the attack from it on territory 1, both on
    // the stage record of battle mode 1 (x positions; side 0 comes from larger x).
    bool stageRead = false;
    int heroLife = 0;                // the hero's life as a new game starts a battle
    double fortressX = 0.0;
    double side0MinX = 0.0, side0MaxX = 0.0; // the formation's corners
    double side1MinX = 0.0, side1MaxX = 0.0;
    double attackHeroX = 0.0;        // where the hero starts a battle the player attacks
    double zoneDepth = 0.0;          // side 1 holds x up to the fortress's + this
    int attackersPerDefender = 0;    // side 0 units one side-1 unit takes before others pass it
    std::vector<int> stockTotals;    // each territory's garrison at start
    int openingLivingTroops = 0;     // territory 0's troops whose unit type starts with life
};

// Every precondition the tables and the run's probe lines break, one message each; empty when all
// hold. The state lines read are those before the opening battle's controller line and the first
// one after the campaign's; runSeconds is the game time the run may last.
std::vector<std::string> E2EContentFailures(const E2EContentFacts& facts, const std::vector<std::string>& lines,
                                            double runSeconds);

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
};

// Every precondition the tables and the run's probe lines break, one message each; empty when all
// hold. The state lines read are those before the opening battle's controller line and the first
// one after the campaign's; runSeconds is the game time the run may last.
std::vector<std::string> E2EContentFailures(const E2EContentFacts& facts, const std::vector<std::string>& lines,
                                            double runSeconds);

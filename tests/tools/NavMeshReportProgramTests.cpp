#include <gtest/gtest.h>

#include <string>

#include "tools/BuilderPrograms.h"

TEST(NavMeshReportProgram, TheBuilderPrintsThePathAroundTheMesa)
{
    const std::string builder = BuildFolderProgram("TovakDataBuilder");
    const ProgramRun run = RunProgram("'" + builder + "' --navmesh-report");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("navmesh: 4 x 4 tiles, "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" polygons; path (24, 64) to (104, 64): "), std::string::npos) << run.output;
    // The same on every run on this host.
    EXPECT_NE(run.output.find("\ncrowd: 8 agents crossing, 8 arrived by step 1053, none off the mesh\n"), std::string::npos)
        << run.output;
    // The asset written, read back and awakened: its mesh, and the height of the terrain below.
    EXPECT_NE(run.output.find("\nasset: Demo NavMesh, 4 x 4 tiles, extents (0.5, 2, 0.5); height at (32, 32): 2.40 terrain, "),
              std::string::npos)
        << run.output;
}

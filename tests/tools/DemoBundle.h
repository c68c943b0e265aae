#pragma once

#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"

#include <filesystem>
#include <string>

// Makes the folder a bundle of the demo data, as the data builder writes it, with the built
// managed assemblies linked in; the builder's run (status 0 on success).
inline ProgramRun BuildDemoBundle(const TestTempFolder& bundle)
{
    std::filesystem::create_directories(bundle.Join("Data"));
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, bundle.Join("Data/Managed"));
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --data '" + bundle.Join("Data") + "'");
}

// Makes the folder a bundle of the terrain demo (TovakDataBuilder --terrain-demo), with the built
// managed assemblies linked in, which the builder keeps; the builder's run.
inline ProgramRun BuildTerrainDemoBundle(const TestTempFolder& bundle)
{
    std::filesystem::create_directories(bundle.Join("Data"));
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, bundle.Join("Data/Managed"));
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --terrain-demo '" + bundle.Join("Data") + "'");
}

// The player's command line on the bundle, with its sandbox and preferences inside it, on a
// fixed step of 1/30 s per frame: what a frame shows then depends on its number only, not on how
// busy the machine is.
inline std::string DemoPlayerCommand(const TestTempFolder& bundle, const std::string& arguments)
{
    return "TOVAK_FIXED_FRAME_RATE=30 TOVAK_SANDBOX_ROOT='" + bundle.Join("Sandbox") + "' '" +
           BuildFolderProgram("TovakPlayer") + "' --bundle '" + bundle.Path() + "' --prefs '" +
           bundle.Join("prefs.plist") + "' " + arguments;
}

// Makes the folder the world demo bundle, as `scripts/play --world-demo` has the builder write it;
// the builder's run (status 0 on success).
inline ProgramRun BuildWorldDemoBundle(const TestTempFolder& bundle)
{
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --world-demo '" + bundle.Path() + "'");
}

// Makes the folder the GUI demo bundle, as the data builder writes it, with the built managed
// assemblies linked in; the builder's run (status 0 on success).
inline ProgramRun BuildGUIDemoBundle(const TestTempFolder& bundle)
{
    std::filesystem::create_directories(bundle.Join("Data"));
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, bundle.Join("Data/Managed"));
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --gui-demo '" + bundle.Path() + "'");
}

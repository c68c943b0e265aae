/*
 * Turns a command line into one build or report run and an exit code. The arguments are scanned
 * twice, first for the help option and then for the rest, and combinations that cannot work are
 * refused before the engine starts. The modes are then tried in a fixed order, and the first that
 * applies does its work and returns; what is left over ends in the demo Data folder at the bottom.
 * Every mode brings the engine up, does its work and takes the engine down again before returning.
 * Exit code 2 stands for a bad command line, 1 for work that failed and 0 for success.
 */
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/BuiltinFont.h"
#include "tools/DataBuilder/GameBundle.h"
#include "tools/DataBuilder/GameTestBundle.h"
#include "tools/DataBuilder/GUIDemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/NavMeshReport.h"
#include "tools/DataBuilder/NetFixture.h"
#include "tools/DataBuilder/TerrainDemo.h"
#include "tools/DataBuilder/WorldDemo.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// The folder this program lies in, where its build ran.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    // The kernel's link to the running executable gives the same answer whatever the working
    // folder is. readlink returns the number of bytes it stored, or -1 on failure.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    // The string is built from the returned length because readlink writes no terminating zero. A
    // program at /opt/b/TovakDataBuilder gives /opt/b, with no slash at the end, which is why the
    // callers append paths that begin with one.
    return std::filesystem::path(std::string(path, static_cast<size_t>(length))).parent_path().string();
}
} // namespace

// TovakDataBuilder --data DIR [--shaders DIR] [--tables DIR] [--omit-slot N]... | --world-demo DIR | --font-atlas FILE
// Writes DIR/mainData and DIR/"tovak default resources" (the demo Data folder), from the
// built-in shader texts of tools/shaders unless --shaders names another folder, DIR/resources.assets
// with the game tables of --tables when given, and the bundle's Info.plist in DIR's parent. With slots left
// out, only DIR/mainData, without the built-in assets. --world-demo writes the world demo bundle
// (with the game tables the content tool wrote, unless --tables names others) into DIR instead.
// --font-atlas writes the built-in font's atlas as a PNG picture instead.
int main(int argc, char** argv)
{
    // An empty string means the option was not given, and the mode tests below rely on that. An
    // option given with an empty value therefore counts as absent.
    std::string dataFolder;
    std::string shaderFolder;
    std::string tablesFolder;
    std::string fontAtlas;
    std::string terrainData;
    std::string gameTestsBundle;
    std::string guiDemo;
    std::string terrainDemo;
    std::string worldDemo;
    std::string netFixture;
    bool navMeshReport = false;
    bool game = false;
    // Filled by --with-tests and --probe, for the game, world demo and game test bundles; the
    // options object after it carries the omitted slots to WriteMainData.
    GameBundleOptions bundleOptions;
    MainDataOptions options;
    // Help is looked for in a pass of its own so that it wins wherever it stands, even after an
    // option that the second pass would refuse. It also wins in the place of a value: "--data
    // --help" prints the usage text and writes nothing.
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--help")
        {
            std::fputs("usage: TovakDataBuilder --data DIR [--shaders DIR] [--tables DIR] [--omit-slot N]... | --world-demo DIR | --font-atlas FILE | --terrain-data FILE | --navmesh-report | --gui-demo DIR | --terrain-demo DIR | --net-fixture DIR\n"
                       "  --data DIR            write the demo Data folder into DIR and the bundle's Info.plist beside it\n"
                       "  --game                with --data DIR: write the game's bundle (levels boot, title, home,\n"
                       "                        story, main from content/scenes) instead of the engine demo\n"
                       "  --world-demo DIR      write the world demo bundle (DIR/Data, DIR/Info.plist) with the game tables\n"
                       "  --shaders DIR         read the built-in shader texts from DIR (default: tools/shaders)\n"
                       "  --tables DIR          read the enciphered game tables from DIR (the world demo's default: the\n"
                       "                        build's content/tables; the demo Data folder holds them only when given)\n"
                       "  --omit-slot N         leave global-manager slot N (0..22) out: only DIR/mainData is written\n"
                       "  --font-atlas FILE     write the built-in font's atlas as a PNG picture instead\n"
                       "  --terrain-data FILE   write \"Demo Terrain\" with what it references into FILE and read it back\n"
                       "  --gui-demo DIR        write the GUI demo bundle into DIR (DIR/Data, DIR/Info.plist)\n"
                       "  --terrain-demo DIR    write the terrain demo's Data folder into DIR, its Info.plist beside it\n"
                       "  --net-fixture DIR     write the networked scene the headless peers run into DIR (a Data folder)\n"
                       "  --navmesh-report      generate Demo Terrain's navigation mesh; print a path and a crowd crossing it\n"
                       "  --game-tests DIR      write the bundle the game's script tests run in (DIR/Data) instead\n"
                       "  --with-tests          give the world demo or the game the game-tests assembly and its runner\n"
                       "  --probe               put the game's probe on an object of level 0 (world demo, game, game tests)\n"
                       "  --help                print these options and exit\n",
                       stdout);
            return 0;
        }
    }
    // An option that takes a value matches only when another argument follows it, so a trailing
    // "--data" falls through to the unknown option message. The value is taken as it stands, even
    // if it begins with dashes, and ++i keeps the loop from reading it again as an option. When a
    // path option is repeated, the last value holds, while slots add up.
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--data" && i + 1 < argc)
        {
            dataFolder = argv[++i];
        }
        else if (argument == "--font-atlas" && i + 1 < argc)
        {
            fontAtlas = argv[++i];
        }
        else if (argument == "--game-tests" && i + 1 < argc)
        {
            gameTestsBundle = argv[++i];
        }
        else if (argument == "--world-demo" && i + 1 < argc)
        {
            worldDemo = argv[++i];
        }
        else if (argument == "--game")
        {
            game = true;
        }
        else if (argument == "--navmesh-report")
        {
            navMeshReport = true;
        }
        else if (argument == "--with-tests")
        {
            bundleOptions.withTests = true;
        }
        else if (argument == "--probe")
        {
            bundleOptions.probe = true;
        }
        else if (argument == "--terrain-demo" && i + 1 < argc)
        {
            terrainDemo = argv[++i];
        }
        else if (argument == "--net-fixture" && i + 1 < argc)
        {
            netFixture = argv[++i];
        }
        else if (argument == "--gui-demo" && i + 1 < argc)
        {
            guiDemo = argv[++i];
        }
        else if (argument == "--terrain-data" && i + 1 < argc)
        {
            terrainData = argv[++i];
        }
        else if (argument == "--shaders" && i + 1 < argc)
        {
            shaderFolder = argv[++i];
        }
        else if (argument == "--tables" && i + 1 < argc)
        {
            tablesFolder = argv[++i];
        }
        else if (argument == "--omit-slot" && i + 1 < argc)
        {
            char* end = nullptr;
            const long slot = std::strtol(argv[++i], &end, 10);
            // The first test catches text without digits, the second anything after the number,
            // and the last two the range. "22" passes; "7x" stops at the x and fails, as does
            // "23". A number too large for long comes back from strtol as its largest or smallest
            // value and so fails the range test too.
            if (end == argv[i] || *end != '\0' || slot < 0 || slot > 22)
            {
                std::fprintf(stderr, "TovakDataBuilder: bad slot '%s'\n", argv[i]);
                return 2;
            }
            // The range test above makes the narrowing to int lossless.
            options.omittedSlots.insert(static_cast<int>(slot));
        }
        else
        {
            std::fprintf(stderr, "TovakDataBuilder: unknown option '%s'\n", argument.c_str());
            return 2;
        }
    }
    // Tested after the whole command line is read, so the flags may stand before or after the mode
    // they belong to. The game test bundle accepts --probe but does not count for --with-tests.
    if ((bundleOptions.withTests && worldDemo.empty() && !game) ||
        (bundleOptions.probe && worldDemo.empty() && gameTestsBundle.empty() && !game))
    {
        std::fprintf(stderr,
                     "TovakDataBuilder: --with-tests needs --world-demo or --game, --probe --world-demo, --game or "
                     "--game-tests\n");
        return 2;
    }
    // --game names no folder of its own: it changes what is written into the folder of --data.
    if (game && dataFolder.empty())
    {
        std::fprintf(stderr, "TovakDataBuilder: --game needs --data DIR\n");
        return 2;
    }
    // Tried before the other modes, so --game wins over any of them on the same command line.
    if (game)
    {
        InitializeDataBuilderEngine();
        std::string error;
        const std::string program = ProgramFolder();
        // The tables and managed assemblies are looked for beside the program, so the defaults do
        // not depend on the working folder.
        const bool built = BuildGameBundle(
            dataFolder, shaderFolder.empty() ? DefaultBuiltinShaderFolder(program) : shaderFolder,
            tablesFolder.empty() ? program + "/content/tables" : tablesFolder, program + "/Data/Managed",
            DefaultGameScenesFolder(), bundleOptions, error);
        if (!built)
            std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        // The payment service's answers beside the bundle's Data folder, for the player's --store.
        bool copied = true;
        // copied starts out true so that a failed build skips the copy and reports just its own
        // error.
        if (built)
        {
            // The copy goes into the parent of the Data folder, which has to be worked out from
            // the path as typed. In /work, "out/Data/" becomes "/work/out/Data/", whose filename
            // is empty; one parent_path drops the slash and the next gives "/work/out". Without
            // the first step the result would be the Data folder itself. Making the path absolute
            // gives a bare "Data" a parent too.
            std::filesystem::path data = std::filesystem::absolute(dataFolder).lexically_normal();
            if (data.filename().empty())
                data = data.parent_path();
            const std::filesystem::path bundle = data.parent_path();
            std::error_code copyError;
            // Overwriting lets a second build into the same folder succeed. The error_code form
            // returns false instead of throwing, so the engine is still cleaned up after a failed
            // copy.
            copied = std::filesystem::copy_file(program + "/content/demo-store.txt", bundle / "demo-store.txt",
                                                std::filesystem::copy_options::overwrite_existing, copyError);
            if (!copied)
                std::fprintf(stderr, "TovakDataBuilder: cannot copy %s/content/demo-store.txt into %s: %s\n",
                             program.c_str(), bundle.string().c_str(), copyError.message().c_str());
        }
        CleanupDataBuilderEngine();
        return built && copied ? 0 : 1;
    }
    // This mode and those below, except the navigation mesh report, give way to --data: with both
    // given, they are skipped and the demo Data folder is written.
    if (!fontAtlas.empty() && dataFolder.empty())
    {
        InitializeDataBuilderEngine();
        BakedFont baked;
        std::string error;
        int status = 0;
        if (!BakeBuiltinFont(DefaultBuiltinFontFace(), 16, baked, error))
        {
            std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
            status = 1;
        }
        else if (!WriteFontAtlasPicture(*baked.atlas, fontAtlas))
        {
            std::fprintf(stderr, "TovakDataBuilder: could not write %s\n", fontAtlas.c_str());
            status = 1;
        }
        // This function owns the baked objects and destroys them on success and on both failures,
        // while the engine is still up. The null tests cover a bake that did not get as far as
        // making them.
        if (baked.font != nullptr)
            DestroySingleObject(baked.font);
        if (baked.atlas != nullptr)
            DestroySingleObject(baked.atlas);
        CleanupDataBuilderEngine();
        return status;
    }
    if (navMeshReport)
    {
        // The first report runs before the engine is initialized, the second needs the shader
        // folder and runs after. Both run even if the first fails. A failure of the second gives
        // 1, otherwise the first one's status stands: 0 then 3 gives 1, and 1 then 0 stays 1.
        int status = RunNavMeshReport(stdout);
        InitializeDataBuilderEngine();
        status = RunNavMeshAssetReport(stdout, shaderFolder.empty() ? DefaultBuiltinShaderFolder(ProgramFolder())
                                                                    : shaderFolder) != 0
                     ? 1
                     : status;
        CleanupDataBuilderEngine();
        return status;
    }
    if (!terrainData.empty() && dataFolder.empty())
    {
        InitializeDataBuilderEngine();
        // The returned value is used as the exit code as it is.
        const int status = WriteDemoTerrainFile(
            terrainData, shaderFolder.empty() ? DefaultBuiltinShaderFolder(ProgramFolder()) : shaderFolder);
        CleanupDataBuilderEngine();
        return status;
    }
    if (!gameTestsBundle.empty() && dataFolder.empty())
    {
        InitializeDataBuilderEngine();
        std::string error;
        // Of the bundle options, just the probe flag is passed on here.
        const bool built = BuildGameTestBundle(
            gameTestsBundle, shaderFolder.empty() ? DefaultBuiltinShaderFolder(ProgramFolder()) : shaderFolder,
            tablesFolder.empty() ? ProgramFolder() + "/content/tables" : tablesFolder, ProgramFolder() + "/Data/Managed",
            error, bundleOptions.probe);
        if (!built)
            std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        CleanupDataBuilderEngine();
        return built ? 0 : 1;
    }
    if (!terrainDemo.empty() && dataFolder.empty())
    {
        InitializeDataBuilderEngine();
        std::string error;
        const bool built = BuildTerrainDemoFolder(
            terrainDemo, shaderFolder.empty() ? DefaultBuiltinShaderFolder(ProgramFolder()) : shaderFolder,
            ProgramFolder() + "/Data/Managed", error);
        if (!built)
            std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        CleanupDataBuilderEngine();
        return built ? 0 : 1;
    }
    if (!netFixture.empty() && dataFolder.empty())
    {
        InitializeDataBuilderEngine();
        std::string error;
        const bool built = BuildNetFixtureFolder(
            netFixture, shaderFolder.empty() ? DefaultBuiltinShaderFolder(ProgramFolder()) : shaderFolder,
            ProgramFolder() + "/Data/Managed", error);
        if (!built)
            std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        CleanupDataBuilderEngine();
        return built ? 0 : 1;
    }
    if (!guiDemo.empty() && dataFolder.empty())
    {
        InitializeDataBuilderEngine();
        std::string error;
        // The builder's true for success is turned into exit code 0.
        const int status = BuildGUIDemoBundle(guiDemo,
                                              shaderFolder.empty() ? DefaultBuiltinShaderFolder(ProgramFolder())
                                                                   : shaderFolder,
                                              ProgramFolder() + "/Data/Managed", error)
                               ? 0
                               : 1;
        if (status != 0)
            std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        CleanupDataBuilderEngine();
        return status;
    }
    if (!worldDemo.empty() && dataFolder.empty())
    {
        InitializeDataBuilderEngine();
        std::string error;
        const std::string program = ProgramFolder();
        int status = 0;
        if (!BuildWorldDemoBundle(worldDemo, shaderFolder.empty() ? DefaultBuiltinShaderFolder(program) : shaderFolder,
                                  tablesFolder.empty() ? program + "/content/tables" : tablesFolder,
                                  program + "/Data/Managed", error, nullptr, bundleOptions))
        {
            std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
            status = 1;
        }
        // The payment service's answers the content tool wrote, for the player's --store.
        std::error_code copyError;
        // The status test comes first, so nothing is copied after a failed build. The target is
        // the given folder itself, not its parent as for the game, because this mode puts its Data
        // folder inside it.
        if (status == 0 &&
            !std::filesystem::copy_file(program + "/content/demo-store.txt", worldDemo + "/demo-store.txt",
                                        std::filesystem::copy_options::overwrite_existing, copyError))
        {
            std::fprintf(stderr, "TovakDataBuilder: cannot copy %s/content/demo-store.txt into %s: %s\n",
                         program.c_str(), worldDemo.c_str(), copyError.message().c_str());
            status = 1;
        }
        CleanupDataBuilderEngine();
        return status;
    }
    // Reached when no mode was chosen, for example with no arguments or with --shaders alone.
    if (dataFolder.empty())
    {
        std::fprintf(stderr,
                     "TovakDataBuilder: usage: TovakDataBuilder --data DIR [--shaders DIR] [--omit-slot N]... | "
                     "--font-atlas FILE\n");
        return 2;
    }
    if (shaderFolder.empty())
        shaderFolder = DefaultBuiltinShaderFolder(ProgramFolder());

    InitializeDataBuilderEngine();
    int status = 0;
    std::string error;
    // Omitted slots select the short path, which uses neither the shader nor the tables folder. In
    // the full build below, an empty tables folder is passed on without a default, unlike in the
    // game and world demo modes.
    if (!options.omittedSlots.empty())
    {
        // This call returns no reason, so the message names the path instead.
        if (!WriteMainData(dataFolder + "/mainData", options))
        {
            std::fprintf(stderr, "TovakDataBuilder: could not write %s/mainData\n", dataFolder.c_str());
            status = 1;
        }
    }
    else if (!BuildDemoDataFolder(dataFolder, shaderFolder, error, nullptr, tablesFolder))
    {
        std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        status = 1;
    }
    CleanupDataBuilderEngine();
    return status;
}

// Writes seed inputs made with the test fixtures' writers into FOLDER/TARGET/, beside the ones
// scripts/fuzz takes from the data builder's output.
//   FuzzSeeds FOLDER

#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tests/TestSupport/TestPaths.h"
#include "tests/TestSupport/WebStreamBuilder.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
void Write(const std::filesystem::path& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::vector<WebStreamBuilder::File> files = {{"CustomAssetBundle-1", Text("first file of the bundle")},
                                                        {"CustomAssetBundle-2", Text(std::string(300, 'x'))}};
    {
        WebStreamBuilder builder;
        Write(root / "web_stream", "seed-raw", builder.Raw(files));
    }
    {
        WebStreamBuilder builder;
        Write(root / "web_stream", "seed-lzma", builder.Compressed(files));
    }
    {
        WebStreamBuilder builder;
        builder.version = 1;
        Write(root / "web_stream", "seed-lzma-v1", builder.Compressed(files));
    }
    Write(root / "preferences", "seed",
          Text("TovakUserDefaults 1\ni score\t42\nf volume\t0.75\ns name\tcastle\\tkeep\\n\n"));
    Write(root / "input_script", "seed",
          Text("# touches, motion and lifecycle\n1 touch began 0 10.5 20\n1 touch began 7 +3 4\r\n"
               "2 touch moved 0 11 -2e1\n2 touch stationary 7\n3 touch ended 0\n4 touch cancelled 7\n"
               "4 accelerometer 0.1 -0.98 0\n5 gyro rotationRate 1 2 3\n5 gyro rotationRateUnbiased 4 5 6\n"
               "5 gyro attitude 0 0 0.6 0.8\n5 gyro gravity 0 -1 0\n5 gyro userAcceleration 0.5 0 0\n"
               "6 location 52.52 13.405 34 5 10\n6 heading 90 92.5 1 2 3\n7 pause\n9 resume\n9 memorywarning"));
    // The data builder's two terrain assets, as the binary read pass reads them.
    InitializeDataBuilderEngine();
    {
        BuilderObjectStore store;
        BuiltinAssets builtins;
        std::string error;
        Shader* diffuse = nullptr;
        if (builtins.Create(TOVAK_TEST_BUILTIN_SHADERS_DIR, store, error))
            for (Shader* shader : builtins.GetShaders())
                if (std::string(shader->GetName()) == "Diffuse")
                    diffuse = shader;
        BuilderTerrainAsset fixture;
        if (fixture.CreateFixture(error))
            Write(root / "terrain_data", "seed-fixture", SerializedFileWriter::ObjectBytes(*fixture.GetTerrainData(), 0));
        BuilderTerrainAsset demo;
        if (demo.CreateDemo(diffuse, error))
            Write(root / "terrain_data", "seed-demo", SerializedFileWriter::ObjectBytes(*demo.GetTerrainData(), 0));
    }
    CleanupDataBuilderEngine();
    return 0;
}

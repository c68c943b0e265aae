// Writes seed inputs made with the test fixtures' writers into FOLDER/TARGET/, beside the ones
// scripts/fuzz takes from the data builder's output.
//   FuzzSeeds FOLDER

#include "Platform/NetKit/VirtualNetwork.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tests/TestSupport/TestPaths.h"
#include "tests/TestSupport/WebStreamBuilder.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tests/External/NavLib/NavMeshFixtures.h"
#include "tools/DataBuilder/NavMeshReport.h"
#include "tools/DataBuilder/NavMeshTileWriter.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Makes objects, packets and texts with the project's own writers and saves their bytes as
// starting inputs, one folder per fuzz target. main first writes the seeds made without the data
// builder's engine: web streams, a network session, state records and text files. It then starts
// that engine for the terrain, navigation and particle objects, which share one object store, and
// cleans it up before the last tile sets. The damaged variants are derived from complete data by
// changing it just before it is written. Write puts the bytes on disk, and the particle helpers
// call it ahead of its definition.
void Write(const std::filesystem::path& folder, const char* name, const std::vector<uint8_t>& bytes);

// A system's bytes followed by its renderer's, both without their game object link.
std::vector<uint8_t> SystemAndRendererBytes(ParticleSystem& system)
{
    std::vector<uint8_t> bytes = SerializedFileWriter::ObjectBytes(system, kIgnoreOwnershipLinks);
    // A system without a renderer gives its own bytes alone.
    if (auto* renderer = system.GetGameObject()->QueryComponent<ParticleSystemRenderer>())
    {
        // No length or marker stands between the two, so a reader has to end the system exactly
        // where the renderer begins.
        const std::vector<uint8_t> more = SerializedFileWriter::ObjectBytes(*renderer, kIgnoreOwnershipLinks);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

// The demo's "Sparks" and a system with every module enabled (drawn stretched and sorted, then as
// meshes), each followed by its renderer.
void WriteParticleSystemSeeds(const std::filesystem::path& folder, BuilderObjectStore& store)
{
    DemoLevel level;
    std::string error;
    // When the demo level cannot be created, its seed is left out and the ones built by hand below
    // are still written.
    if (level.Create(store, error))
        for (const auto& [id, object] : level.GetSceneObjects())
            if (object->GetClassID() == ParticleSystem::GetClassIDStatic() &&
                std::string(static_cast<ParticleSystem*>(object)->GetGameObject()->GetName()) == "Sparks")
                Write(folder, "seed-demo-sparks", SystemAndRendererBytes(*static_cast<ParticleSystem*>(object)));
    Tovak::GameObject* gameObject = CreateGameObject("every module", "Transform", "ParticleSystem", nullptr);
    // A second object, so that the collision plane and the sub-emitter slots below refer to
    // something other than null or the system itself.
    Tovak::GameObject* other = CreateGameObject("sub", "Transform", "ParticleSystem", nullptr);
    auto* system = gameObject->QueryComponent<ParticleSystem>();
    // Twelve modules are switched on through their shared base. Emission and shape are not among
    // them and are set up separately below.
    for (ParticleSystemModule* module :
         std::initializer_list<ParticleSystemModule*>{&system->GetSizeModule(), &system->GetRotationModule(),
                                                      &system->GetColorModule(), &system->GetUVModule(),
                                                      &system->GetVelocityModule(), &system->GetForceModule(),
                                                      &system->GetClampVelocityModule(), &system->GetSizeBySpeedModule(),
                                                      &system->GetRotationBySpeedModule(),
                                                      &system->GetColorBySpeedModule(), &system->GetCollisionModule(),
                                                      &system->GetSubModule()})
        module->SetEnabled(true);
    system->GetEmissionModule().GetEmissionData().burstCount = 2;
    system->GetShapeModule().SetType(ShapeType::Box);
    system->GetCollisionModule().SetPlane(0, other->QueryComponent<Transform>());
    for (int kind = 0; kind < SubEmitterKind::Count; ++kind)
        system->GetSubModule().SetReference(kind, other->QueryComponent<ParticleSystem>());
    auto* renderer = gameObject->QueryComponent<ParticleSystemRenderer>();
    renderer->SetRenderMode(ParticleSystemRenderMode::Stretch);
    renderer->SetSortMode(1);
    renderer->SetVelocityScale(0.5f);
    Write(folder, "seed-every-module", SystemAndRendererBytes(*system));
    // The second seed differs from the first in the render mode; the sort mode and velocity scale
    // set above are kept.
    renderer->SetRenderMode(ParticleSystemRenderMode::Mesh);
    Write(folder, "seed-every-module-mesh", SystemAndRendererBytes(*system));
    // Destroyed after the last write, since the system still refers to the other object while its
    // bytes are taken.
    DestroyObjectImmediate(gameObject);
    DestroyObjectImmediate(other);
}

// The demo's "Embers" through each of its three components, and one fixture per class: the
// first byte picks the class, the mesh emitter's seed carries a four-index strip first.
void WriteLegacyParticleSeeds(const std::filesystem::path& folder, BuilderObjectStore& store)
{
    // Lays out a seed as the class byte, an optional prefix and the object's bytes. The numbers
    // used below are 0 for the ellipsoid emitter, 1 for the mesh emitter, 2 for the animator, 3
    // for the collider and 4 for the renderer. They must match the reader's choice, or the bytes
    // are read as another class.
    auto seed = [](std::uint8_t kind, const std::vector<uint8_t>& prefix, Object& object) {
        std::vector<uint8_t> bytes{kind};
        bytes.insert(bytes.end(), prefix.begin(), prefix.end());
        const std::vector<uint8_t> more = SerializedFileWriter::ObjectBytes(object, kIgnoreOwnershipLinks);
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    DemoLevel level;
    std::string error;
    if (level.Create(store, error))
        for (const auto& [id, object] : level.GetSceneObjects())
        {
            // The file names depend on the class alone, so with several emitters in the scene the
            // last one's bytes stay.
            if (object->GetClassID() == EllipsoidParticleEmitter::GetClassIDStatic())
                Write(folder, "seed-embers-emitter", seed(0, {}, *object));
            else if (object->GetClassID() == ParticleAnimator::GetClassIDStatic())
                Write(folder, "seed-embers-animator", seed(2, {}, *object));
            else if (object->GetClassID() == ParticleRenderer::GetClassIDStatic())
                Write(folder, "seed-embers-renderer", seed(4, {}, *object));
        }
    // One object carries the four components that the seeds below are taken from; the closing
    // nullptr ends the variable argument list.
    Tovak::GameObject* gameObject = CreateGameObject("legacy", "Transform", "MeshParticleEmitter", "ParticleAnimator",
                                                     "WorldParticleCollider", "ParticleRenderer", nullptr);
    auto* mesh = gameObject->QueryComponent<MeshParticleEmitter>();
    mesh->m_InterpolateTriangles = true;
    mesh->m_MaxNormalVelocity = 1.0f;
    // The file begins 1, 4, 0, 1, 2, 3, 1: the class byte and then the prefix, with the emitter's
    // bytes after them.
    Write(folder, "seed-mesh-emitter-strip", seed(1, {4, 0, 1, 2, 3, 1}, *mesh));
    auto* animator = gameObject->QueryComponent<ParticleAnimator>();
    animator->m_SizeGrow = 0.5f;
    animator->m_RndForce = Vector3f(1, 1, 1);
    Write(folder, "seed-animator", seed(2, {}, *animator));
    auto* collider = gameObject->QueryComponent<WorldParticleCollider>();
    collider->m_SendCollisionMessage = true;
    Write(folder, "seed-collider", seed(3, {}, *collider));
    auto* renderer = gameObject->QueryComponent<ParticleRenderer>();
    renderer->m_StretchParticles = ParticleRenderMode::SortedBillboard;
    renderer->SetUVAnimationXTile(4);
    renderer->SetUVAnimationYTile(4);
    Write(folder, "seed-renderer-sorted-tiles", seed(4, {}, *renderer));
    DestroyObjectImmediate(gameObject);
}

void Write(const std::filesystem::path& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    // Creates missing parents as well and accepts a folder that is already there, so callers need
    // no setup. A seed of the same name from an earlier run is replaced.
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Text(const std::string& text)
{
    // One byte per character with no closing zero, so the seed ends where the text does.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Does nothing with the call; registering it is what makes "Seed" a known name on the server.
void NoRPC(const NetRPCParameters&)
{
}

// Every datagram of a short session on the virtual network: the hello and its answer, data in every
// reliability, fragments, acknowledgements, pings, an RPC and the disconnection notice.
void WriteNetKitSeeds(const std::filesystem::path& folder)
{
    VirtualNetwork network(3);
    int index = 0;
    // Set before either peer exists, so the first datagram is caught too. Both directions share
    // one counter, and the datagrams become session-0, session-1 and so on in the order they pass.
    network.SetTap([&](const SystemAddress&, const SystemAddress&, const uint8_t* data, size_t length) {
        Write(folder, ("session-" + std::to_string(index++)).c_str(), std::vector<uint8_t>(data, data + length));
    });
    auto server = network.CreatePeer();
    auto client = network.CreatePeer(5000);
    server->Startup(4, 0, 0);
    server->SetMaximumIncomingConnections(2);
    server->RegisterRPC("Seed", &NoRPC);
    client->Startup(2, 0, 0);
    client->Connect("127.0.0.1", server->GetInternalID().port, "pw", 2);
    // Each round empties both peers, giving packets back to the peer they came from, and then
    // moves the virtual clock by 50. Four rounds advance it by 200, thirty by 1500.
    const auto pump = [&](int rounds) {
        for (int i = 0; i < rounds; ++i)
        {
            for (NetPeer* peer : {server.get(), client.get()})
                while (NetPacket* packet = peer->Receive())
                    peer->DeallocatePacket(packet);
            network.AdvanceTime(50);
        }
    };
    // Set before the first pump, and so before the server first receives anything and has to judge
    // the client's password.
    server->SetIncomingPassword("pw", 2);
    pump(4);
    const SystemAddress to = server->GetInternalID();
    const std::vector<uint8_t> small = {130, 1, 2, 3};
    // Far longer than the four-byte message: this is the one that yields the fragments.
    std::vector<uint8_t> large(3000, 7);
    large[0] = 200;
    for (NetReliability reliability : {kNetUnreliable, kNetUnreliableSequenced, kNetReliable, kNetReliableOrdered})
        client->Send(small.data(), 4, kNetHighPriority, reliability, 1, to);
    client->Send(large.data(), 3000, kNetHighPriority, kNetReliableOrdered, 0, to);
    const uint64_t stamp = client->GetTime();
    const uint8_t bits[1] = {0xA0};
    // The length is in bits: the array holds a single byte, and 3 of its bits are sent, so the
    // payload stops inside a byte.
    client->RPC("Seed", bits, 3, kNetHighPriority, kNetReliableOrdered, 0, to, &stamp);
    client->Ping("127.0.0.1", to.port);
    pump(30);
    client->Shutdown(100);
    // Runs the network on after the shutdown, for the datagrams it still has to carry.
    pump(2);
}

// Packed state records: raw, delta against nothing and delta against the first.
void WriteNetworkStateSeeds(const std::filesystem::path& folder)
{
    // Outlives the loop's turns: it is empty for packets 0 and 1 and holds packet 1's record when
    // packet 2 is packed.
    std::vector<uint8_t> previous;
    for (int packet = 0; packet < 3; ++packet)
    {
        BitStream stream;
        std::vector<uint8_t> record;
        // Packet 0 takes the raw form. Packet 1 takes the delta form with a previous record of
        // size 0, and packet 2 is compared with the record that packet 1 left.
        StatePacker packer = packet == 0 ? StatePacker(stream, false)
                                         : StatePacker(stream, &record, previous.data(),
                                                       static_cast<int>(previous.size()), false);
        bool flag = packet == 1;
        int8_t byte = -3;
        int16_t shortValue = 300;
        uint32_t integer = 0xABCD0000u + static_cast<uint32_t>(packet);
        float number = 1.5f;
        Vector3f position(1.0f, 2.0f, static_cast<float>(packet));
        Quaternionf rotation(0, 0, 0, 1);
        NetworkViewID viewID;
        viewID.SetAllocatedID(20000);
        // Between packets 1 and 2 the flag goes from true to false, the integer from 0xABCD0001 to
        // 0xABCD0002, z from 1 to 2 and the text from "tower" to "changed". The other values stay
        // equal, so the last delta meets both changed and unchanged fields.
        std::string text = packet == 2 ? "changed" : "tower";
        packer.PackBool(flag);
        packer.PackByte(byte);
        packer.PackShort(shortValue);
        packer.PackInt(integer);
        packer.PackFloat(number, 1e-5f);
        packer.PackVector3(position, 1e-5f);
        packer.PackQuaternion(rotation, 1e-4f);
        packer.PackViewID(viewID);
        packer.PackString(text);
        Write(folder, ("record-" + std::to_string(packet)).c_str(),
              std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()));
        // Kept from packet 1 alone: packet 0 was given no record to fill, and nothing follows
        // packet 2.
        if (packet == 1)
            previous = record;
    }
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
    // A short text and a run of 300 equal bytes, which gives the compressed streams a long repeat
    // to encode as well.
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
        // Each seed has a builder of its own, so the version set here does not reach the streams
        // above.
        builder.version = 1;
        Write(root / "web_stream", "seed-lzma-v1", builder.Compressed(files));
    }
    WriteNetKitSeeds(root / "netkit_datagram");
    WriteNetworkStateSeeds(root / "network_state");
    // One entry of each kind: integer, float and string. The doubled backslashes put a backslash
    // and a letter in the file, so the string value carries escapes, while the single one after
    // them is the real line end.
    Write(root / "preferences", "seed",
          Text("TovakUserDefaults 1\ni score\t42\nf volume\t0.75\ns name\tcastle\\tkeep\\n\n"));
    // Covers forms that the parsing has to cope with: a plus sign, an exponent (-2e1 is -20), a
    // line that ends in CR LF, several entries sharing a leading number, a jump from 7 to 9, and a
    // last line with no line end.
    Write(root / "input_script", "seed",
          Text("# touches, motion and lifecycle\n1 touch began 0 10.5 20\n1 touch began 7 +3 4\r\n"
               "2 touch moved 0 11 -2e1\n2 touch stationary 7\n3 touch ended 0\n4 touch cancelled 7\n"
               "4 accelerometer 0.1 -0.98 0\n5 gyro rotationRate 1 2 3\n5 gyro rotationRateUnbiased 4 5 6\n"
               "5 gyro attitude 0 0 0.6 0.8\n5 gyro gravity 0 -1 0\n5 gyro userAcceleration 0.5 0 0\n"
               "6 location 52.52 13.405 34 5 10\n6 heading 90 92.5 1 2 3\n7 pause\n9 resume\n9 memorywarning"));
    // The data builder's two terrain assets, as the binary read pass reads them.
    InitializeDataBuilderEngine();
    {
        // Declared in an inner block, so the store and the built-in assets are gone before the
        // engine is cleaned up.
        BuilderObjectStore store;
        BuiltinAssets builtins;
        std::string error;
        // Stays null when the built-in assets cannot be created or hold no shader of this name.
        Shader* diffuse = nullptr;
        if (builtins.Create(TOVAK_TEST_BUILTIN_SHADERS_DIR, store, error))
            for (Shader* shader : builtins.GetShaders())
                if (std::string(shader->GetName()) == "Diffuse")
                    diffuse = shader;
        BuilderTerrainAsset fixture;
        if (fixture.CreateFixture(error))
            Write(root / "terrain_data", "seed-fixture", SerializedFileWriter::ObjectBytes(*fixture.GetTerrainData(), 0));
        // Detail grids the after-load must make safe: layers naming prototypes the list lacks,
        // more prototypes than a layer byte names, and a block shorter than its layers.
        const auto writeDetailVariant = [&](const char* name, void (*change)(DetailDatabase&)) {
            // A fresh fixture per variant keeps one change from leaking into the next. The change
            // is made on the finished fixture, straight before writing, so the object is written
            // normally while its contents disagree. It arrives as a plain function pointer, so the
            // lambdas passed in must capture nothing.
            BuilderTerrainAsset variant;
            if (!variant.CreateFixture(error))
                return;
            change(variant.GetTerrainData()->GetDetailDatabase());
            Write(root / "terrain_data", name, SerializedFileWriter::ObjectBytes(*variant.GetTerrainData(), 0));
        };
        // Index 2 needs a list of at least three, so it points past a list of one or two
        // prototypes.
        writeDetailVariant("seed-details-shrunk-prototypes", [](DetailDatabase& details) {
            for (DetailPatch& patch : details.GetPatches())
                for (std::uint8_t& index : patch.layerIndices)
                    index = 2;
        });
        writeDetailVariant("seed-details-300-prototypes", [](DetailDatabase& details) {
            // Copies of the first prototype fill the list, so the fixture needs at least one. A
            // layer byte reaches 255 at most, which is valid in a list of 300 but leaves entries
            // 256 to 299 out of its reach.
            details.GetDetailPrototypes().resize(300, details.GetDetailPrototypes()[0]);
            for (DetailPatch& patch : details.GetPatches())
                for (std::uint8_t& index : patch.layerIndices)
                    index = 255;
        });
        // Halving rounds down: a block of 256 counts becomes 128, one of 5 becomes 2. The layer
        // list keeps its length, so it now promises more than the block holds.
        writeDetailVariant("seed-details-short-block", [](DetailDatabase& details) {
            for (DetailPatch& patch : details.GetPatches())
                if (!patch.numberOfObjects.empty())
                    patch.numberOfObjects.resize(patch.numberOfObjects.size() / 2);
        });
        BuilderTerrainAsset demo;
        if (demo.CreateDemo(diffuse, error))
            Write(root / "terrain_data", "seed-demo", SerializedFileWriter::ObjectBytes(*demo.GetTerrainData(), 0));
        // Navigation data assets in a file of their own, whole and damaged: the load builds the mesh.
        const std::vector<uint8_t> blob = WriteNavMeshTileSet(DemoTerrainNavMeshTileSet());
        // A second base made of one tile, so the same kinds of damage are also applied to a set
        // other than the demo's.
        const std::vector<uint8_t> floor = WriteNavMeshTileSet(NavTileSetOf(8.0f, {NavQuadGridTile(2, 2, 1.0f, 0, 0)}));
        std::vector<std::pair<std::string, std::vector<uint8_t>>> navBlobs = {{"whole", blob}, {"floor", floor}};
        for (const NavMalformedTileSet& variant : MakeMalformedNavMeshTileSets(blob))
            navBlobs.emplace_back(variant.name, variant.bytes);
        // Both sets of variants come from the same function and may share names; the prefix keeps
        // these files from overwriting the first ones.
        for (const NavMalformedTileSet& variant : MakeMalformedNavMeshTileSets(floor))
            navBlobs.emplace_back("floor-" + variant.name, variant.bytes);
        for (const auto& [name, bytes] : navBlobs)
        {
            // A new asset for each blob, destroyed once its file is written. Its name stays the
            // same throughout, so what varies between the files is the mesh data.
            NavMesh* asset = CreateBuilderAsset<NavMesh>();
            asset->SetName("Demo NavMesh");
            asset->SetMeshData(bytes);
            Write(root / "serialized_file", ("seed-navmesh-" + name).c_str(), BuildTerrainDataFile({asset}, "fuzz.assets", &store));
            DestroySingleObject(asset);
        }
        WriteParticleSystemSeeds(root / "particle_system", store);
        WriteLegacyParticleSeeds(root / "legacy_particles", store);
    }
    CleanupDataBuilderEngine();
    // The generated navigation mesh of Demo Terrain, and its damaged variants.
    const std::vector<uint8_t> navMesh = WriteNavMeshTileSet(DemoTerrainNavMeshTileSet());
    // The bare tile set, with no asset or serialized file around it, unlike the navigation seeds
    // above.
    Write(root / "navmesh_tiles", "seed-demo-terrain", navMesh);
    for (const NavMalformedTileSet& variant : MakeMalformedNavMeshTileSets(navMesh))
        Write(root / "navmesh_tiles", ("seed-demo-terrain-" + variant.name).c_str(), variant.bytes);
    return 0;
}

// Stopping procedural rebuilds from a script: there is no generator, so nothing changes.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "TestSupport/TestObjects.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/Runtime/Mono/ManagedCall.h"

// Compares the serialized bytes of a material and its texture before and after the managed call,
// so a change to any serialized field is caught without naming the fields one by one.
TEST(ProceduralMaterialBindings, StopRebuildsLeavesMaterialsAndTexturesAsTheyWere)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    EnsureObjectModelInitialized();
    ProceduralMaterial* material = NewTestObject<ProceduralMaterial>();
    ProceduralTexture* texture = NewTestObject<ProceduralTexture>();
    // Both objects get non-default contents first; a call that cleared or rebuilt the baked data,
    // inputs or flags would then alter the bytes.
    texture->GetBakedParameters() = {2, 2, 1, 4};
    texture->GetBakedData().assign(16, 7);
    material->GetTextures().push_back(texture);
    SubstanceInput input;
    input.name = "seed";
    material->GetInputs().push_back(input);
    material->SetFlags(0x10);
    // The snapshots must follow the last setup step, or the setup itself would count as a change.
    const ByteVector materialBefore = WriteObject(*material);
    const ByteVector textureBefore = WriteObject(*texture);

    const ManagedOutcome outcome =
        CallManaged(MonoTestRuntime::Get().FindClass("ProceduralMaterial"), "StopRebuilds()", nullptr);
    EXPECT_EQ("", outcome.raised);
    EXPECT_EQ(materialBefore, WriteObject(*material));
    EXPECT_EQ(textureBefore, WriteObject(*texture));
    // The state is read directly as well, apart from the byte comparison, and has to be still 0.
    EXPECT_EQ(0u, texture->GetState());
    DestroySingleObject(texture);
    DestroySingleObject(material);
}

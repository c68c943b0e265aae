// Interning of render-state descriptors by their raw bytes.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxStateCache.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace
{
TEST(GfxStateDescriptors, DefaultsAndZeroPadding)
{
    // Built in storage full of garbage, a descriptor must still be all defaults and zeros.
    alignas(GfxStencilState) unsigned char storage[sizeof(GfxStencilState)];
    // The fill makes a byte that the constructor leaves unwritten show up as 0xCD. Fresh stack
    // memory could be zero by luck and hide a missing initialiser.
    std::memset(storage, 0xCD, sizeof(storage));
    // Written without parentheses on purpose: value-initialisation with () can zero the storage
    // before the constructor runs, which would mask a member that has no initialiser.
    GfxStencilState* stencil = new (storage) GfxStencilState;
    EXPECT_EQ(stencil->readMask, 255);
    EXPECT_EQ(stencil->writeMask, 255);
    EXPECT_EQ(stencil->stencilFuncFront, kFuncAlways);
    EXPECT_EQ(stencil->stencilFuncBack, kFuncAlways);
    EXPECT_EQ(stencil->stencilPassOpBack, kStencilOpKeep);
    EXPECT_EQ(stencil->padding, 0);

    alignas(GfxBlendState) unsigned char blendStorage[sizeof(GfxBlendState)];
    std::memset(blendStorage, 0xCD, sizeof(blendStorage));
    GfxBlendState* blend = new (blendStorage) GfxBlendState;
    const GfxBlendState reference;
    // The byte comparison also covers the bytes the field checks below do not name, and a cache
    // keyed by raw bytes depends on those too.
    EXPECT_EQ(std::memcmp(blend, &reference, sizeof(GfxBlendState)), 0);
    EXPECT_EQ(blend->renderTargetWriteMask, 15);
    EXPECT_EQ(blend->srcBlend, 0);
    EXPECT_EQ(blend->alphaTest, 0);

    alignas(GfxDepthState) unsigned char depthStorage[sizeof(GfxDepthState)];
    std::memset(depthStorage, 0xCD, sizeof(depthStorage));
    GfxDepthState* depth = new (depthStorage) GfxDepthState;
    const GfxDepthState zeroDepth;
    EXPECT_EQ(std::memcmp(depth, &zeroDepth, sizeof(GfxDepthState)), 0);
    // The comparison above only shows that two default objects agree with each other, so the
    // actual default values are pinned separately.
    EXPECT_EQ(depth->depthWrite, 0);
    EXPECT_EQ(depth->depthFunc, kFuncDisabled);
}

TEST(GfxStateCache, EqualDescriptorsBuiltDifferentlyGiveOneObject)
{
    GfxStateCache cache;

    GfxBlendState assigned;
    assigned.srcBlend = kBlendSrcAlpha;
    assigned.dstBlend = kBlendOneMinusSrcAlpha;
    assigned.alphaTest = kFuncGreater;

    // The two braced values have to land in srcBlend and dstBlend, with the other fields at their
    // defaults, or the bytes would differ from those of assigned.
    GfxBlendState aggregate{kBlendSrcAlpha, kBlendOneMinusSrcAlpha};
    aggregate.alphaTest = kFuncGreater;

    GfxBlendState copied = assigned;
    GfxBlendState assignedOver;
    // Moves the mask off its default of 15 first, so an assignment that skipped this field would
    // leave different bytes and produce a second object.
    assignedOver.renderTargetWriteMask = 1;
    assignedOver = assigned;

    // A copy made into garbage-filled storage carries the zero padding along.
    alignas(GfxBlendState) unsigned char storage[sizeof(GfxBlendState)];
    std::memset(storage, 0xAB, sizeof(storage));
    GfxBlendState* placed = new (storage) GfxBlendState(assigned);

    const DeviceBlendState* object = cache.CreateBlendState(assigned);
    EXPECT_EQ(cache.CreateBlendState(aggregate), object);
    EXPECT_EQ(cache.CreateBlendState(copied), object);
    EXPECT_EQ(cache.CreateBlendState(assignedOver), object);
    EXPECT_EQ(cache.CreateBlendState(*placed), object);
    // Five lookups leave one entry, so a hit adds nothing to the cache.
    EXPECT_EQ(cache.GetBlendStateCount(), 1u);
    EXPECT_EQ(object->sourceState.srcBlend, kBlendSrcAlpha);
    EXPECT_EQ(object->sourceState.alphaTest, kFuncGreater);
}

// One changed field, of any width, gives another object; changing it back gives the first.
TEST(GfxStateCache, AnyChangedFieldGivesAnotherObject)
{
    GfxStateCache cache;

    // Each lambda changes a single field of a default descriptor, and the name labels a failure.
    // The mask value 14 differs from the default 15 in one bit, the smallest change the key has to
    // notice.
    const std::vector<std::pair<std::string, std::function<void(GfxBlendState&)>>> blendChanges = {
        {"srcBlend", [](GfxBlendState& s) { s.srcBlend = kBlendOne; }},
        {"dstBlendAlpha", [](GfxBlendState& s) { s.dstBlendAlpha = kBlendOne; }},
        {"blendOpAlpha", [](GfxBlendState& s) { s.blendOpAlpha = kBlendOpMax; }},
        {"renderTargetWriteMask", [](GfxBlendState& s) { s.renderTargetWriteMask = 14; }},
        {"alphaTest", [](GfxBlendState& s) { s.alphaTest = kFuncLess; }},
        {"alphaToMask", [](GfxBlendState& s) { s.alphaToMask = 1; }},
    };
    const DeviceBlendState* baseBlend = cache.CreateBlendState(GfxBlendState());
    for (const auto& [name, change] : blendChanges)
    {
        // A fresh default for each entry keeps the changes from piling up, so a failure points to
        // one field.
        GfxBlendState changed;
        change(changed);
        EXPECT_NE(cache.CreateBlendState(changed), baseBlend) << name;
    }
    // The loop compares only with the base object. The count of 7, one base plus six changes, also
    // proves that the changed states differ from one another.
    EXPECT_EQ(cache.GetBlendStateCount(), 1 + blendChanges.size());
    // The base object is still found at the same address after six more were added, so callers can
    // hold the pointer while the cache grows.
    EXPECT_EQ(cache.CreateBlendState(GfxBlendState()), baseBlend);

    const std::vector<std::pair<std::string, std::function<void(GfxStencilState&)>>> stencilChanges = {
        {"stencilEnable", [](GfxStencilState& s) { s.stencilEnable = 1; }},
        {"readMask", [](GfxStencilState& s) { s.readMask = 254; }},
        {"writeMask", [](GfxStencilState& s) { s.writeMask = 0; }},
        {"stencilFuncFront", [](GfxStencilState& s) { s.stencilFuncFront = kFuncEqual; }},
        {"stencilZFailOpBack", [](GfxStencilState& s) { s.stencilZFailOpBack = kStencilOpInvert; }},
    };
    const DeviceStencilState* baseStencil = cache.CreateStencilState(GfxStencilState());
    for (const auto& [name, change] : stencilChanges)
    {
        GfxStencilState changed;
        change(changed);
        EXPECT_NE(cache.CreateStencilState(changed), baseStencil) << name;
    }

    GfxDepthState write;
    write.depthWrite = 1;
    EXPECT_NE(cache.CreateDepthState(write), cache.CreateDepthState(GfxDepthState()));

    GfxRasterState biased;
    biased.depthBias = -1;
    GfxRasterState sloped;
    sloped.slopeScaledDepthBias = 1.0f;
    const DeviceRasterState* plain = cache.CreateRasterState(GfxRasterState());
    EXPECT_NE(cache.CreateRasterState(biased), plain);
    EXPECT_NE(cache.CreateRasterState(sloped), plain);
    // The two biases live in different fields, so they must not collapse into one object. These
    // calls repeat earlier descriptors and hit the cache, which is why the count below stays at 3:
    // plain, biased and sloped.
    EXPECT_NE(cache.CreateRasterState(biased), cache.CreateRasterState(sloped));
    EXPECT_EQ(cache.GetRasterStateCount(), 3u);
}

TEST(GfxStateCache, ObjectsCarryTheGLValues)
{
    GfxStateCache cache;
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    // The device object stores the GL enum already translated, here kFuncLEqual to GL_LEQUAL.
    EXPECT_EQ(cache.CreateDepthState(depth)->glFunc, static_cast<unsigned>(GL_LEQUAL));

    GfxStencilState stencil;
    // Front and back get different values, so a translation that mixed up the two faces would fail
    // the checks below.
    stencil.stencilFuncFront = kFuncNotEqual;
    stencil.stencilFailOpFront = kStencilOpZero;
    stencil.stencilZFailOpFront = kStencilOpIncrWrap;
    stencil.stencilPassOpFront = kStencilOpReplace;
    stencil.stencilFuncBack = kFuncNever;
    stencil.stencilPassOpBack = kStencilOpDecrSat;
    const DeviceStencilState* object = cache.CreateStencilState(stencil);
    EXPECT_EQ(object->glFuncFront, static_cast<unsigned>(GL_NOTEQUAL));
    EXPECT_EQ(object->glFailOpFront, static_cast<unsigned>(GL_ZERO));
    EXPECT_EQ(object->glZFailOpFront, static_cast<unsigned>(GL_INCR_WRAP));
    EXPECT_EQ(object->glPassOpFront, static_cast<unsigned>(GL_REPLACE));
    EXPECT_EQ(object->glFuncBack, static_cast<unsigned>(GL_NEVER));
    // stencilFailOpBack was never set, so this checks that the default, kStencilOpKeep, is
    // translated as well.
    EXPECT_EQ(object->glFailOpBack, static_cast<unsigned>(GL_KEEP));
    // The saturating decrement maps to plain GL_DECR, which clamps at zero in GL. The wrapping
    // operations have enums of their own, as GL_INCR_WRAP above shows.
    EXPECT_EQ(object->glPassOpBack, static_cast<unsigned>(GL_DECR));
}

TEST(GfxStateCache, DevicesDoNotShareObjects)
{
    RecordingGfxDevice first;
    RecordingGfxDevice second;
    GfxBlendState state;
    state.srcBlend = kBlendDstColor;
    const DeviceBlendState* fromFirst = first.CreateBlendState(state);
    EXPECT_EQ(first.CreateBlendState(state), fromFirst);
    // Equal bytes on another device give another object. Both devices are alive here, so the
    // addresses cannot match through reuse of freed memory.
    EXPECT_NE(second.CreateBlendState(state), fromFirst);
    EXPECT_NE(second.CreateRasterState(GfxRasterState()), first.CreateRasterState(GfxRasterState()));
}
} // namespace

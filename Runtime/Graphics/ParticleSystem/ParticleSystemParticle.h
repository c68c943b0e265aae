/*
 * Defines the flat record form of one particle and checks its byte layout at compile time.
 * ParticleSystemParticles converts its separate arrays to and from this record field by field, and
 * derives its particle limit from the record's size. A member that is reordered, resized or padded
 * stops the build instead of silently changing the data.
 */
#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// One particle as a record: what scripts copy in and out and what the renderer merges. The
// layout is a file-and-script contract: 80 bytes, little-endian, no padding.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f axisOfRotation;
    float rotation;
    float angularVelocity;
    float size;
    ColorRGBA32 color;
    std::uint32_t randomValue;
    float lifetime;
    float startLifetime;
    float emitAccumulator;
};

static_assert(std::endian::native == std::endian::little, "the record is stored little-endian");
// Four 12-byte vectors take 48 bytes and the eight 4-byte fields after them take 32, which makes
// 80.
static_assert(sizeof(ParticleSystemParticle) == 80);
static_assert(offsetof(ParticleSystemParticle, position) == 0);
static_assert(offsetof(ParticleSystemParticle, velocity) == 12);
static_assert(offsetof(ParticleSystemParticle, animatedVelocity) == 24);
static_assert(offsetof(ParticleSystemParticle, axisOfRotation) == 36);
static_assert(offsetof(ParticleSystemParticle, rotation) == 48);
static_assert(offsetof(ParticleSystemParticle, angularVelocity) == 52);
static_assert(offsetof(ParticleSystemParticle, size) == 56);
static_assert(offsetof(ParticleSystemParticle, color) == 60);
static_assert(offsetof(ParticleSystemParticle, randomValue) == 64);
static_assert(offsetof(ParticleSystemParticle, lifetime) == 68);
static_assert(offsetof(ParticleSystemParticle, startLifetime) == 72);
static_assert(offsetof(ParticleSystemParticle, emitAccumulator) == 76);

/*
 * Keeps float uniforms from reaching GL when the current program already holds the same bits. The
 * setters pass each value to Changed, which compares it with the slot kept for that program and
 * location, stores it if it differs and tells the setter to call GL. SetUniformProgramGLES20
 * selects whose slots are compared, so it has to follow the program GL has in use. All of this
 * state sits in one cache that empties itself when the context generation changes.
 */
#include "Runtime/GfxDevice/opengles20/UniformCacheGLES20.h"

#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLFunctions.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{
// Locations past this are sent every time rather than kept.
constexpr GLint kMaxKeptLocation = 1024;

enum class UniformKind : std::uint8_t
{
    kNone,
    kVector1,
    kVector2,
    kVector3,
    kVector4,
    kMatrix3,
    kMatrix4,
};

struct KeptUniform
{
    // Slots made by a resize start as kNone, which no setter passes, so the first value for a
    // location is sent whatever the array holds.
    UniformKind kind = UniformKind::kNone;
    float values[16];
};

struct UniformCache
{
    std::uint32_t context = ~0u;
    std::unordered_map<GLuint, std::vector<KeptUniform>> programs;
    GLuint current = 0;
    // Points into programs. Map inserts leave the address valid, but erasing or clearing does not,
    // so both are followed by a reset to null.
    std::vector<KeptUniform>* currentValues = nullptr;
};

// Every access comes through here, so values from an earlier context are dropped before they can
// be compared.
UniformCache& Cache()
{
    static UniformCache cache;
    const std::uint32_t context = GetGLContextGeneration();
    if (cache.context != context)
    {
        cache.programs.clear();
        cache.currentValues = nullptr;
        cache.context = context;
    }
    return cache;
}

int ValueCount(UniformKind kind)
{
    switch (kind)
    {
    case UniformKind::kVector1:
        return 1;
    case UniformKind::kVector2:
        return 2;
    case UniformKind::kVector3:
        return 3;
    case UniformKind::kVector4:
        return 4;
    case UniformKind::kMatrix3:
        return 9;
    case UniformKind::kMatrix4:
        return 16;
    default:
        return 0;
    }
}

// True when the value must reach GL; it is then kept as the program's.
bool Changed(GLint location, UniformKind kind, const GLfloat* values)
{
    // GL ignores location -1, so a uniform the program lacks needs no call.
    if (location < 0)
        return false;
    UniformCache& cache = Cache();
    if (location >= kMaxKeptLocation || cache.current == 0)
        return true;
    if (cache.currentValues == nullptr)
        cache.currentValues = &cache.programs[cache.current];
    std::vector<KeptUniform>& kept = *cache.currentValues;
    if (static_cast<std::size_t>(location) >= kept.size())
        kept.resize(static_cast<std::size_t>(location) + 1);
    KeptUniform& slot = kept[static_cast<std::size_t>(location)];
    // A vec3 compares 3 * 4 = 12 bytes. Floats past the count may be stale, but the kind has to
    // match before the bytes are read.
    const std::size_t bytes = static_cast<std::size_t>(ValueCount(kind)) * sizeof(float);
    // Bitwise: -0 and NaN payloads reach GL as given.
    if (slot.kind == kind && std::memcmp(slot.values, values, bytes) == 0)
        return false;
    slot.kind = kind;
    std::memcpy(slot.values, values, bytes);
    return true;
}
} // namespace

void SetUniformProgramGLES20(GLuint program)
{
    UniformCache& cache = Cache();
    if (program == cache.current && cache.currentValues != nullptr)
        return;
    cache.current = program;
    cache.currentValues = nullptr;
}

void ForgetUniformProgramGLES20(GLuint program)
{
    UniformCache& cache = Cache();
    cache.programs.erase(program);
    cache.currentValues = nullptr;
}

void ForgetUniformValuesGLES20()
{
    UniformCache& cache = Cache();
    cache.programs.clear();
    cache.currentValues = nullptr;
}

void UniformVectorGLES20(GLint location, int columns, const GLfloat* values)
{
    switch (columns)
    {
    case 1:
        if (Changed(location, UniformKind::kVector1, values))
            GL().Uniform1fv(location, 1, values);
        break;
    case 2:
        if (Changed(location, UniformKind::kVector2, values))
            GL().Uniform2fv(location, 1, values);
        break;
    case 3:
        if (Changed(location, UniformKind::kVector3, values))
            GL().Uniform3fv(location, 1, values);
        break;
    default:
        if (Changed(location, UniformKind::kVector4, values))
            GL().Uniform4fv(location, 1, values);
        break;
    }
}

void UniformMatrix3GLES20(GLint location, const GLfloat* values)
{
    if (Changed(location, UniformKind::kMatrix3, values))
        GL().UniformMatrix3fv(location, 1, GL_FALSE, values);
}

void UniformMatrix4GLES20(GLint location, const GLfloat* values)
{
    if (Changed(location, UniformKind::kMatrix4, values))
        GL().UniformMatrix4fv(location, 1, GL_FALSE, values);
}

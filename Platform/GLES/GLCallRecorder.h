#pragma once

#include "Platform/GLES/GLFunctions.h"

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

struct GLCallArg
{
    enum Kind : std::uint8_t
    {
        kSigned,
        kUnsigned,
        kFloat,
        kPointer,
    };
    Kind kind = kSigned;
    union
    {
        std::int64_t i;
        std::uint64_t u;
        double f;
        const void* p;
    };

    GLCallArg() : i(0) {}
};

constexpr int kMaxGLCallArgs = 10;

struct GLCall
{
    GLEntry entry = GLEntry::Count;
    std::uint8_t argCount = 0;
    GLCallArg args[kMaxGLCallArgs];

    // "glClear(0x4000)": unsigned values of 256 and more in hex, pointers in hex or "null".
    std::string ToString() const;
};

// While alive, every GL() call is logged with its arguments and counted per entry point, then
// forwarded to the table that was active (Downstream). Off, nothing is paid: the active table
// holds the driver's pointers again. One recorder at a time, on the GL thread.
class GLCallRecorder
{
public:
    GLCallRecorder();
    ~GLCallRecorder();
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    static GLCallRecorder* GetActive() { return s_Active; }

    // What the recorded calls reach; replace an entry here to answer it from the test.
    GLFunctions& Downstream() { return m_Downstream; }

    std::uint64_t GetCount(GLEntry entry) const { return m_Counts[static_cast<int>(entry)]; }
    std::uint64_t GetTotalCount() const { return m_TotalCount; }
    const std::vector<GLCall>& GetCalls() const { return m_Calls; }
    // Every call that reached the given entry, in order.
    std::vector<GLCall> GetCalls(GLEntry entry) const;
    void Clear();

    template <class... A>
    void Record(GLEntry entry, A... args)
    {
        static_assert(sizeof...(A) <= kMaxGLCallArgs, "raise kMaxGLCallArgs");
        GLCall& call = m_Calls.emplace_back();
        call.entry = entry;
        ((call.args[call.argCount++] = MakeArg(args)), ...);
        ++m_Counts[static_cast<int>(entry)];
        ++m_TotalCount;
    }

private:
    template <class T>
    static GLCallArg MakeArg(T value)
    {
        GLCallArg arg;
        if constexpr (std::is_pointer_v<T>)
        {
            arg.kind = GLCallArg::kPointer;
            arg.p = value;
        }
        else if constexpr (std::is_floating_point_v<T>)
        {
            arg.kind = GLCallArg::kFloat;
            arg.f = value;
        }
        else if constexpr (std::is_signed_v<T>)
        {
            arg.kind = GLCallArg::kSigned;
            arg.i = value;
        }
        else
        {
            arg.kind = GLCallArg::kUnsigned;
            arg.u = value;
        }
        return arg;
    }

    static GLCallRecorder* s_Active;

    GLFunctions m_Downstream;
    GLFunctions m_SavedActive;
    unsigned m_InstallCountAtStart;
    std::array<std::uint64_t, kGLEntryCount> m_Counts{};
    std::uint64_t m_TotalCount = 0;
    std::vector<GLCall> m_Calls;
};

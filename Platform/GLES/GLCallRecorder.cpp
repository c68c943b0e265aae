/*
 * Logs GL calls by swapping the active function table for one made of thunks. Each thunk records
 * its arguments in the active recorder and then calls the same entry in that recorder's downstream
 * table. The constructor saves the table before the swap, and the destructor puts a driver table
 * back, so recorders must not outlive the GL code they watch in the middle of a call.
 */
#include "Platform/GLES/GLCallRecorder.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cinttypes>
#include <cstdio>

GLCallRecorder* GLCallRecorder::s_Active = nullptr;

namespace
{
template <GLEntry E, auto Member, class Fn>
struct GLRecordThunk;

// Splits the field's pointer type into result and arguments, so one template serves every
// signature. Returning the call's result also compiles for void entries.
template <GLEntry E, auto Member, class R, class... A>
struct GLRecordThunk<E, Member, R(GL_APIENTRY*)(A...)>
{
    static R GL_APIENTRY Call(A... args)
    {
        // Not tested for null: the thunks are in the active table only while a recorder is
        // registered.
        GLCallRecorder* recorder = GLCallRecorder::GetActive();
        // Recorded before forwarding, so the log holds the call's arguments as they were passed
        // in.
        recorder->Record(E, args...);
        return (recorder->Downstream().*Member)(args...);
    }
};

constexpr GLFunctions MakeRecordingTable()
{
    GLFunctions table{};
// Expanded once per listed entry; the entry's name selects the enum value, the table field and the
// signature together, so they cannot drift apart.
#define TOVAK_GL_THUNK(api, ret, name, params) \
    table.name = &GLRecordThunk<GLEntry::name, &GLFunctions::name, decltype(GLFunctions::name)>::Call;
    TOVAK_GL_ENTRIES(TOVAK_GL_THUNK)
#undef TOVAK_GL_THUNK
    return table;
}

constexpr GLFunctions kRecordingTable = MakeRecordingTable();
} // namespace

std::string GLCall::ToString() const
{
    std::string text = GetGLEntryName(entry);
    text += '(';
    // Room for the longest 64-bit decimal, a sign and 19 digits, with its terminator.
    char buffer[32];
    for (int i = 0; i < argCount; ++i)
    {
        const GLCallArg& arg = args[i];
        switch (arg.kind)
        {
        case GLCallArg::kSigned:
            std::snprintf(buffer, sizeof(buffer), "%" PRId64, arg.i);
            break;
        case GLCallArg::kUnsigned:
            // 255 prints as "255" and 256 as "0x100".
            std::snprintf(buffer, sizeof(buffer), arg.u >= 256 ? "0x%" PRIX64 : "%" PRIu64, arg.u);
            break;
        case GLCallArg::kFloat:
            std::snprintf(buffer, sizeof(buffer), "%g", arg.f);
            break;
        case GLCallArg::kPointer:
            if (arg.p)
                std::snprintf(buffer, sizeof(buffer), "%p", arg.p);
            else
                std::snprintf(buffer, sizeof(buffer), "null");
            break;
        }
        if (i > 0)
            text += ", ";
        text += buffer;
    }
    text += ')';
    return text;
}

// Both copies are taken before the body swaps the table; m_Downstream may be edited by a test,
// m_SavedActive stays as it was for the destructor.
GLCallRecorder::GLCallRecorder()
    : m_Downstream(g_ActiveGLFunctions)
    , m_SavedActive(g_ActiveGLFunctions)
    , m_InstallCountAtStart(GetGLInstallCount())
{
    if (s_Active)
    {
        // A second recorder would forward into the first one's thunks and never return.
        ErrorString("A GL call recorder is already recording; this one records nothing");
        return;
    }
    s_Active = this;
    SetGLInstallRedirect(&m_Downstream);
    g_ActiveGLFunctions = kRecordingTable;
}

GLCallRecorder::~GLCallRecorder()
{
    // A recorder that was refused in the constructor changed nothing, so it must not undo the
    // active one's setup.
    if (s_Active != this)
        return;
    SetGLInstallRedirect(nullptr);
    // A context made current meanwhile wins over what was active when recording began.
    g_ActiveGLFunctions = GetGLInstallCount() != m_InstallCountAtStart ? GetInstalledGLFunctions() : m_SavedActive;
    s_Active = nullptr;
}

std::vector<GLCall> GLCallRecorder::GetCalls(GLEntry entry) const
{
    std::vector<GLCall> calls;
    for (const GLCall& call : m_Calls)
    {
        if (call.entry == entry)
            calls.push_back(call);
    }
    return calls;
}

// Empties the log and the counters but leaves recording on.
void GLCallRecorder::Clear()
{
    m_Calls.clear();
    m_Counts.fill(0);
    m_TotalCount = 0;
}

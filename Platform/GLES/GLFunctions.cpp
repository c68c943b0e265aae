/*
 * Builds, loads and installs the GL function tables, expanding the entry list once for each array,
 * stub set and loader. A load starts from a table of stubs and overwrites what the driver
 * provides; an install copies the result to the active table or, while a redirect is set, to the
 * redirect target.
 */
#include "Platform/GLES/GLFunctions.h"

#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace
{
const char* const kEntryNames[kGLEntryCount] = {
#define TOVAK_GL_ENTRY_NAME(api, ret, name, params) "gl" #name,
    TOVAK_GL_ENTRIES(TOVAK_GL_ENTRY_NAME)
#undef TOVAK_GL_ENTRY_NAME
};

const int kEntryAPIs[kGLEntryCount] = {
#define TOVAK_GL_ENTRY_API(api, ret, name, params) api,
    TOVAK_GL_ENTRIES(TOVAK_GL_ENTRY_API)
#undef TOVAK_GL_ENTRY_API
};

void ReportUnavailable(GLEntry entry)
{
    ErrorString((std::string("OpenGL ES entry point ") + GetGLEntryName(entry) +
                 " is not available on the current context")
                    .c_str());
}

template <GLEntry E, class Fn>
struct GLUnavailableStub;

// Splits the pointer type into result and parameters to give each entry a stub of its own
// signature. The entry is a template argument because a GL call carries nothing that could
// identify it. R() also works for void, and makes GetError return 0, which is GL_NO_ERROR.
template <GLEntry E, class R, class... A>
struct GLUnavailableStub<E, R(GL_APIENTRY*)(A...)>
{
    static R GL_APIENTRY Call(A...)
    {
        ReportUnavailable(E);
        return R();
    }
};

constexpr GLFunctions MakeUnavailableTable()
{
    GLFunctions table{};
#define TOVAK_GL_STUB(api, ret, name, params) \
    table.name = &GLUnavailableStub<GLEntry::name, decltype(GLFunctions::name)>::Call;
    TOVAK_GL_ENTRIES(TOVAK_GL_STUB)
#undef TOVAK_GL_STUB
    return table;
}

constexpr GLFunctions kUnavailableTable = MakeUnavailableTable();
} // namespace

// constinit fills the table before any dynamic initializer runs, so even a GL call from a static
// constructor meets a stub and not null.
constinit GLFunctions g_ActiveGLFunctions = MakeUnavailableTable();

namespace
{
constinit GLFunctions s_InstalledTable = MakeUnavailableTable();
GLFunctions* s_InstallRedirect = nullptr;
unsigned s_InstallCount = 0;
} // namespace

void InstallGLFunctions(const GLFunctions& table)
{
    // Kept and counted even when redirected, so the recorder can later find the context's real
    // table.
    s_InstalledTable = table;
    ++s_InstallCount;
    if (s_InstallRedirect)
        *s_InstallRedirect = table;
    else
        g_ActiveGLFunctions = table;
}

const GLFunctions& GetInstalledGLFunctions()
{
    return s_InstalledTable;
}

void SetGLInstallRedirect(GLFunctions* target)
{
    s_InstallRedirect = target;
}

unsigned GetGLInstallCount()
{
    return s_InstallCount;
}

const char* GetGLEntryName(GLEntry entry)
{
    const int index = static_cast<int>(entry);
    // Count and values outside the enum get the placeholder name instead of reading past the
    // array.
    return index >= 0 && index < kGLEntryCount ? kEntryNames[index] : "gl?";
}

int GetGLEntryAPIs(GLEntry entry)
{
    const int index = static_cast<int>(entry);
    return index >= 0 && index < kGLEntryCount ? kEntryAPIs[index] : 0;
}

const GLFunctions& GetUnavailableGLFunctions()
{
    return kUnavailableTable;
}

bool LoadGLFunctions(int apiVersion, GLProcLoader loader, GLFunctions& table, const char*& missingName)
{
    const int api = apiVersion == 1 ? kGLAPIES1 : kGLAPIES2;
    // Resets the whole table, so nothing from an earlier load survives in entries the loop below
    // skips or cannot resolve.
    table = kUnavailableTable;
    missingName = nullptr;
#define TOVAK_GL_LOAD(entryAPI, ret, name, params)                                           \
    if ((entryAPI) & api)                                                                    \
    {                                                                                        \
        void* address = loader("gl" #name);                                                  \
        if (!address && (entryAPI) != kGLAPIOptional)                                        \
        {                                                                                    \
            missingName = "gl" #name;                                                        \
            return false;                                                                    \
        }                                                                                    \
        if (address)                                                                         \
            table.name = reinterpret_cast<decltype(GLFunctions::name)>(address);             \
    }
    TOVAK_GL_ENTRIES(TOVAK_GL_LOAD)
#undef TOVAK_GL_LOAD
    return true;
}

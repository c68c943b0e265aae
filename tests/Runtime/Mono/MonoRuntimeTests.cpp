/*
 * Starts and stops the embedded Mono runtime and checks its folder list, its failure path and the
 * test for platform assemblies. Console output is redirected into a string around the start call,
 * then handed back before the checks run.
 */
#include <gtest/gtest.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>

#include <string>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/MonoScriptingHost.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
std::string g_Console;
// Appends, because output may arrive in several pieces, and uses the given length instead of
// relying on a terminator.
void CaptureConsole(const char* text, size_t length)
{
    g_Console.append(text, length);
}

// The runtime starts once per process, so each start runs in a child process.
TEST(MonoRuntime, StartsRootDomainOnManagedFolder)
{
    // A file counts as a platform assembly when its own folder is listed: /other/folder/x.dll
    // matches with either kind of slash, /other/x.dll does not.
    EXPECT_IN_FRESH_PROCESS({
        const std::string managed = MonoTestRuntime::DefaultManagedDir();
        g_Console.clear();
        SetConsoleWriter(&CaptureConsole);
        ASSERT_TRUE(InitializeMonoRuntime({managed, "/other/folder"}, managed));
        SetConsoleWriter(nullptr);
        EXPECT_NE(g_Console.find("Mono path[0] = '" + managed + "'\n"), std::string::npos) << g_Console;
        EXPECT_NE(g_Console.find("Mono path[1] = '/other/folder'\n"), std::string::npos) << g_Console;
        MonoDomain* root = mono_get_root_domain();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(mono_domain_get_friendly_name(root), "Tovak Root Domain");
        // The engine's scripting services are the runtime's from here on.
        EXPECT_NE(dynamic_cast<MonoScriptingHost*>(&GetScriptingHost()), nullptr);
        EXPECT_EQ(mono_assembly_getrootdir(), managed);

        EXPECT_TRUE(IsPlatformAssembly((managed + "/mscorlib.dll").c_str()));
        EXPECT_TRUE(IsPlatformAssembly("/other/folder/x.dll"));
        EXPECT_TRUE(IsPlatformAssembly("\\other\\folder\\x.dll"));
        EXPECT_FALSE(IsPlatformAssembly("/other/x.dll"));
        CleanupMonoRuntime();
    });
}

TEST(MonoRuntime, MissingClassLibraryFailsWithoutEndingProcess)
{
    // The exact comparison also proves that nothing beyond the path line is printed on failure.
    EXPECT_IN_FRESH_PROCESS({
        g_Console.clear();
        SetConsoleWriter(&CaptureConsole);
        EXPECT_FALSE(InitializeMonoRuntime({"/nonexistent/Managed"}, "/nonexistent/Managed"));
        SetConsoleWriter(nullptr);
        EXPECT_EQ(g_Console, "Mono path[0] = '/nonexistent/Managed'\n");
    });
}

TEST(MonoRuntime, TrailingSlashFolderDoesNotMatch)
{
    // The file's folder is taken without a trailing slash, so it never equals the listed entry
    // that has one.
    EXPECT_IN_FRESH_PROCESS({
        const std::string managed = MonoTestRuntime::DefaultManagedDir();
        ASSERT_TRUE(InitializeMonoRuntime({managed + "/"}, managed));
        EXPECT_FALSE(IsPlatformAssembly((managed + "/mscorlib.dll").c_str()));
    });
}
} // namespace

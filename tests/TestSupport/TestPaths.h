#pragma once

// Folders of this build and of its source tree. The build writes them into one small generated
// unit (TestPaths.cpp.in), so that no other test unit carries an absolute path: a path in a
// compile definition would keep the compiler cache from serving a clone in another folder.
namespace TovakTestPaths
{
// The build's Data/Managed folder, with the engine and game assemblies.
const char* ManagedDir();
// The build's Data folder.
const char* DataDir();
// The built-in shaders' source texts (tools/shaders of the source tree).
const char* BuiltinShadersDir();
// The saved inputs of the fuzz targets (tests/fuzz/corpus of the source tree).
const char* FuzzCorpusDir();
// The game tables' plain sources (content/tables of the source tree) and the build's enciphered
// tables the content tool wrote from them.
const char* GameTableSourcesDir();
const char* GameTablesDir();
// The source tree, whose scripts/ some tests run.
const char* SourceDir();
} // namespace TovakTestPaths

#define TOVAK_TEST_MANAGED_DIR (::TovakTestPaths::ManagedDir())
#define TOVAK_TEST_DATA_DIR (::TovakTestPaths::DataDir())
#define TOVAK_TEST_BUILTIN_SHADERS_DIR (::TovakTestPaths::BuiltinShadersDir())

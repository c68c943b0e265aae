/*
 * Checks the path helpers with tables of literal inputs and expected results. Small adapters give
 * the string functions one common signature, so a single loop can run the cutting, joining and
 * slash-converting rows alike. The prefix test returns a bool and so has a table and loop of its
 * own. The tests share no state, and a failing row prints its inputs and lets the remaining rows
 * run.
 */
#include "Runtime/Utilities/PathUtility.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using PathOperation = std::string (*)(const std::string&, const std::string&);

struct PathCase
{
    // Only labels the failure message; function decides what is called.
    const char* operation;
    PathOperation function;
    // One-argument operations ignore b, and their rows leave it empty.
    const char* a;
    const char* b;
    const char* expected;
};

std::string Extension(const std::string& a, const std::string&) { return PathExtension(a); }
std::string WithoutExtension(const std::string& a, const std::string&) { return PathWithoutExtension(a); }
std::string LastComponent(const std::string& a, const std::string&) { return PathLastComponent(a); }
std::string Parent(const std::string& a, const std::string&) { return PathParentDirectory(a); }
std::string Join(const std::string& a, const std::string& b) { return PathJoin(a, b); }
// Only the separator passed in is merged at the joint, so "a/" and "b" give "a/\b" with both
// characters kept.
std::string JoinBackslash(const std::string& a, const std::string& b) { return AppendPathName(a, b, '\\'); }
std::string WithExtension(const std::string& a, const std::string& b) { return AppendPathNameExtension(a, b); }
std::string Slashes(const std::string& a, const std::string&)
{
    // The conversion works in place, so it needs a copy of the const argument.
    std::string path = a;
    ConvertBackslashesToSlashes(path);
    return path;
}
} // namespace

TEST(PathUtility, PathOperations)
{
    // Only the last '.' of the last component counts: "dir/file.tar.gz" has the extension "gz" and
    // leaves "dir/file.tar". Repeated separators on the left of a join are kept, as in "a//b", and
    // an empty side adds no separator.
    const PathCase cases[] = {
        {"extension", Extension, "Assets/my.folder/file", "", ""},   // a '.' in a folder does not count
        {"extension", Extension, "dir/file.tar.gz", "", "gz"},
        {"extension", Extension, "a.b/c.d", "", "d"},
        {"extension", Extension, "noext.", "", ""},
        {"extension", Extension, "plain", "", ""},
        {"without extension", WithoutExtension, "Assets/my.folder/file", "", "Assets/my.folder/file"},
        {"without extension", WithoutExtension, "dir/file.tar.gz", "", "dir/file.tar"},
        {"without extension", WithoutExtension, "file.txt", "", "file"},
        {"without extension", WithoutExtension, "file", "", "file"},
        {"last component", LastComponent, "a/b/c", "", "c"},
        {"last component", LastComponent, "c", "", "c"},
        {"last component", LastComponent, "a/", "", ""},
        {"parent", Parent, "a/b/c", "", "a/b"},
        {"parent", Parent, "c", "", ""},
        {"parent", Parent, "/c", "", ""},
        {"join", Join, "a/", "/b", "a/b"},                             // one '/' at the joint
        {"join", Join, "a/", "b", "a/b"},
        {"join", Join, "a", "/b", "a/b"},
        {"join", Join, "a", "b", "a/b"},
        {"join", Join, "", "b", "b"},
        {"join", Join, "a", "", "a"},
        {"join", Join, "", "", ""},
        {"join", Join, "/", "/x", "/x"},
        {"join", Join, "a//", "b", "a//b"},
        {"join separator", JoinBackslash, "C:\\dir\\", "\\f", "C:\\dir\\f"},
        {"join separator", JoinBackslash, "a/", "b", "a/\\b"},
        {"extension join", WithExtension, "mainData", "resS", "mainData.resS"},
        {"extension join", WithExtension, "mainData", "", "mainData"},
        {"backslashes", Slashes, "a\\b\\\\c", "", "a/b//c"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, c.function(c.a, c.b)) << c.operation << " (\"" << c.a << "\", \"" << c.b << "\")";
}

TEST(PathUtility, IsPathPrefixIgnoreCase)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    };
    // A match must end at the end of path or just before a '/', so "assets" fits "Assets/Foo" but
    // not "AssetsX". The prefix "a/" fails on "a/b" because the character after it is 'b'.
    const Case cases[] = {
        {"Assets/Foo", "assets", true},  {"AssetsX", "assets", false}, {"assets", "ASSETS", true},
        {"a", "", true},                 {"ab", "abc", false},         {"Library/Cache/x", "library/cache", true},
        {"a/b", "a/", false},            {"b/a", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsPathPrefixIgnoreCase(c.path, c.prefix)) << c.path << " / " << c.prefix;
}

/*
 * Splits and joins path text by searching for the last '.' and the last '/'. Extension functions
 * compare the two positions, so a dot in a directory name does not count. Results are new strings,
 * except that ConvertBackslashesToSlashes edits its argument in place.
 */
#include "Runtime/Utilities/PathUtility.h"

#include "Runtime/Utilities/StringUtility.h"

std::string PathExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    const size_t slash = path.rfind('/');
    // In "a.b/c" the dot is at 1 and the slash at 3, so the last component has no extension.
    if (slash != std::string::npos && slash > dot)
        return std::string();
    return path.substr(dot + 1);
}

std::string PathWithoutExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

std::string PathLastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path ending in '/' has an empty last component: "a/b/" gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathParentDirectory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "/a" gives an empty string, the same as a path without a slash.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string AppendPathName(const std::string& a, const std::string& b, char separator)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    const bool aEnds = a.back() == separator;
    const bool bStarts = b.front() == separator;
    result = a;
    // Drops one of two touching separators, so "a/" and "/b" give "a/b". The early returns for
    // empty sides make the back and front calls above valid.
    if (aEnds && bStarts)
        result.append(b, 1, std::string::npos);
    else if (aEnds || bStarts)
        result += b;
    else
    {
        result += separator;
        result += b;
    }
    return result;
}

std::string PathJoin(const std::string& a, const std::string& b)
{
    return AppendPathName(a, b, '/');
}

std::string AppendPathNameExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty())
        return name;
    std::string result;
    result.reserve(name.size() + extension.size() + 1);
    result = name;
    // The dot is added here, so the extension is passed without one.
    result += '.';
    result += extension;
    return result;
}

void ConvertBackslashesToSlashes(std::string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

bool IsPathPrefixIgnoreCase(const std::string& path, const std::string& prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ToLower(path[i]) != ToLower(prefix[i]))
            return false;
    // Requires the match to end on a component boundary: "assets" matches "Assets/x" but not
    // "AssetsOld". The size test comes first and keeps the index inside the path.
    return path.size() == prefix.size() || prefix.empty() || path[prefix.size()] == '/';
}

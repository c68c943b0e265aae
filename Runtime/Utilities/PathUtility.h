#pragma once

#include <string>

// Operations on '/'-separated path text. None of them touches the file system.

// Text after the last '.' of the last component; empty when that component has no '.'.
std::string PathExtension(const std::string& path);
// Text before the last '.' when that '.' lies in the last component; else the whole path.
std::string PathWithoutExtension(const std::string& path);
std::string PathLastComponent(const std::string& path);
// Text before the last '/'; empty when there is none.
std::string PathParentDirectory(const std::string& path);

// Joins with exactly one separator at the joint; an empty side yields the other side.
std::string AppendPathName(const std::string& a, const std::string& b, char separator);
std::string PathJoin(const std::string& a, const std::string& b);
std::string AppendPathNameExtension(const std::string& name, const std::string& extension);

void ConvertBackslashesToSlashes(std::string& path);

// True when prefix is the path's beginning (ASCII case ignored) and ends at a '/' of the path or
// at its end.
bool IsPathPrefixIgnoreCase(const std::string& path, const std::string& prefix);

/*
 * Maps the attribute calls onto Linux setxattr and removexattr, answering -1 for a null path
 * before any system call.
 */
#include "Platform/Device/ExtendedAttributes.h"

#include <sys/xattr.h>

#include <string>

namespace
{
std::string HostAttributeName(const char* name)
{
    return std::string("user.") + (name ? name : "");
}
} // namespace

int SetFileExtendedAttribute(const char* path, const char* name, const void* value, size_t size)
{
    if (path == nullptr)
        return -1;
    // Flags of 0 create the attribute or replace an existing one.
    return setxattr(path, HostAttributeName(name).c_str(), value, size, 0);
}

int RemoveFileExtendedAttribute(const char* path, const char* name)
{
    if (path == nullptr)
        return -1;
    return removexattr(path, HostAttributeName(name).c_str());
}

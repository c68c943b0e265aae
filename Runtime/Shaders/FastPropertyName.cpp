#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Threads/Mutex.h"

#include <cstring>
#include <map>

namespace
{
const char kNonInitName[] = "<noninit>";

struct ByteLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys are copies owned by the registry.
using NameMap = std::map<const char*, int, ByteLess>;

NameMap* s_Names = nullptr;
int s_NextOrdinaryID = 0;

Mutex& NamesMutex()
{
    static Mutex mutex;
    return mutex;
}

char* CopyText(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AllocateWithLabel(size, 1, kMemDefault, 0, __FILE__, __LINE__));
    std::memcpy(copy, text, size);
    return copy;
}

int BuiltinID(const char* name)
{
    int index = 0;
    if (BuiltinShaderParamNames::FindVector(name, index))
        return static_cast<int>(FastPropertyName::kBuiltinVector | static_cast<uint32_t>(index));
    if (BuiltinShaderParamNames::FindMatrix(name, index))
        return static_cast<int>(FastPropertyName::kBuiltinMatrix | static_cast<uint32_t>(index));
    if (BuiltinShaderParamNames::FindTexEnv(name, index))
        return static_cast<int>(FastPropertyName::kBuiltinTexEnv | static_cast<uint32_t>(index));
    return FastPropertyName::kNotInitialized;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
        name = "";
    MutexLock lock(NamesMutex());
    if (s_Names == nullptr)
    {
        BuiltinShaderParamNames::Init();
        s_Names = new NameMap();
    }

    NameMap::iterator found = s_Names->find(name);
    if (found != s_Names->end())
    {
        index = found->second;
        return;
    }

    int id = BuiltinID(name);
    if (id == kNotInitialized)
        id = s_NextOrdinaryID++;
    s_Names->emplace(CopyText(name), id);
    index = id;
}

const char* FastPropertyName::GetName() const
{
    if (index == kNotInitialized)
        return kNonInitName;

    const uint32_t category = static_cast<uint32_t>(index) & kCategoryMask;
    const int tableIndex = static_cast<int>(static_cast<uint32_t>(index) & ~kCategoryMask);
    const char* builtin = nullptr;
    switch (category)
    {
    case kBuiltinVector: builtin = BuiltinShaderParamNames::GetVectorName(tableIndex); break;
    case kBuiltinMatrix: builtin = BuiltinShaderParamNames::GetMatrixName(tableIndex); break;
    case kBuiltinTexEnv: builtin = BuiltinShaderParamNames::GetTexEnvName(tableIndex); break;
    default:
    {
        MutexLock lock(NamesMutex());
        if (s_Names != nullptr)
        {
            for (const NameMap::value_type& entry : *s_Names)
                if (entry.second == index)
                    return entry.first;
        }
        return kNonInitName;
    }
    }
    // A built-in index past its table never came from the registry.
    return builtin != nullptr ? builtin : kNonInitName;
}

void FastPropertyName::CleanupNames()
{
    MutexLock lock(NamesMutex());
    if (s_Names != nullptr)
    {
        for (const NameMap::value_type& entry : *s_Names)
            FreeWithLabel(const_cast<char*>(entry.first), kMemDefault);
        delete s_Names;
        s_Names = nullptr;
    }
    s_NextOrdinaryID = 0;
    BuiltinShaderParamNames::Cleanup();
}

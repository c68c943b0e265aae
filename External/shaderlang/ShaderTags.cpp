/*
 * Maps tag words to small integers and back through one dictionary, created by the first GetTagID
 * call and dropped by CleanupShaderTags.
 */
#include "External/shaderlang/ShaderTags.h"

#include "Runtime/Utilities/StringUtility.h"

#include <map>

namespace
{
struct LessIgnoreCase
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        const size_t count = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < count; ++i)
        {
            const char ca = ToLower(a[i]);
            const char cb = ToLower(b[i]);
            if (ca != cb)
                return ca < cb;
        }
        return a.size() < b.size();
    }
};

// Shader parsing runs on the main thread only, so the dictionary takes no lock.
std::map<std::string, int, LessIgnoreCase>* s_Tags = nullptr;
} // namespace

namespace ShaderLang
{
int GetTagID(const std::string& word)
{
    if (s_Tags == nullptr)
        s_Tags = new std::map<std::string, int, LessIgnoreCase>();
    // The size is the next free ID, since entries are not removed one by one. emplace leaves an
    // existing entry alone: once "Queue" has 0, "QUEUE" returns 0 too.
    const int next = static_cast<int>(s_Tags->size());
    return s_Tags->emplace(word, next).first->second;
}

std::string GetTagName(int id)
{
    if (s_Tags != nullptr)
    {
        for (const auto& entry : *s_Tags)
            if (entry.second == id)
                return entry.first;
    }
    return "<unknown tag>";
}

void CleanupShaderTags()
{
    // IDs handed out earlier must not be used after this, as numbering starts again at 0.
    delete s_Tags;
    s_Tags = nullptr;
}
} // namespace ShaderLang

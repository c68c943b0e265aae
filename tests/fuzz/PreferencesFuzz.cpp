// The preferences file on outside bytes: loaded, saved and loaded again; every value the first
// load read must come back equal from the second, and saving again writes the same file (damaged
// lines are kept as they stand).

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/UIKit/UserDefaults.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace
{
// One folder per process, removed at exit. Without TMPDIR it is in memory where the host has a
// memory file system: each run syncs the file and its folder twice, which on a disk busy with
// builds can wait for seconds.
const std::string& Folder()
{
    static const std::string folder = [] {
        TovakFuzz::QuietEngineOutput();
        const char* base = std::getenv("TMPDIR");
        std::string root = base != nullptr && *base != '\0' ? base : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = root + "/tovak-fuzz-prefs-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            TovakFuzz::Fail("cannot make a temporary folder");
        static const std::string removed = pattern;
        std::atexit([] {
            unlink((removed + "/prefs").c_str());
            rmdir(removed.c_str());
        });
        return pattern;
    }();
    return folder;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameValue(const UserDefaultsValue& a, const UserDefaultsValue& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type)
    {
    case UserDefaultsValue::kInteger: return a.integerValue == b.integerValue;
    case UserDefaultsValue::kFloat: return std::memcmp(&a.floatValue, &b.floatValue, sizeof(float)) == 0;
    default: return a.stringValue == b.stringValue;
    }
}

std::map<std::string, UserDefaultsValue> Values(const UserDefaults& store)
{
    std::map<std::string, UserDefaultsValue> values;
    for (const std::string& key : store.GetAllKeys())
    {
        UserDefaultsValue value;
        TOVAK_FUZZ_CHECK(store.GetValue(key, value));
        values.emplace(key, value);
    }
    return values;
}
} // namespace

TOVAK_FUZZ_TARGET(preferences)
{
    const std::string path = Folder() + "/prefs";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    UserDefaults first(path);
    first.Load();
    const std::map<std::string, UserDefaultsValue> read = Values(first);
    // A change is pending, so the save writes the file.
    first.SetInteger("fuzz.saved", 1);
    first.Remove("fuzz.saved");
    if (first.Synchronize())
    {
        UserDefaults second(path);
        TOVAK_FUZZ_CHECK(second.Load());
        const std::map<std::string, UserDefaultsValue> reread = Values(second);
        std::map<std::string, UserDefaultsValue> expected = read;
        expected.erase("fuzz.saved");
        TOVAK_FUZZ_CHECK(reread.size() == expected.size());
        for (const auto& [key, value] : expected)
        {
            auto found = reread.find(key);
            TOVAK_FUZZ_CHECK(found != reread.end());
            TOVAK_FUZZ_CHECK(SameValue(found->second, value));
        }
        const std::string saved = FileText(path);
        second.SetInteger("fuzz.saved", 1);
        second.Remove("fuzz.saved");
        TOVAK_FUZZ_CHECK(second.Synchronize());
        TOVAK_FUZZ_CHECK(FileText(path) == saved);
    }
    unlink(path.c_str());
    return 0;
}

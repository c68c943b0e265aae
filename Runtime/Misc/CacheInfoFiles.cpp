/*
 * Writes and parses the line-based "__info" text files. Both readers get their lines from
 * ReadInfoLines and check them from the top down, filling outputs as they go, so a false result
 * can still leave an output changed. The first line of a download's file must be negative, which
 * tells it from a cache's file with an ordinary expiration time.
 */
#include "Runtime/Misc/CacheInfoFiles.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathUtility.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
// The file's lines without the empty ones; false when it cannot be read.
bool ReadInfoLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string text;
    if (!ReadFileToString(text, path))
        return false;
    // Empty lines are dropped, so "5\n\n7" gives two lines and later ones move up. A last line
    // without a newline still counts. A file with no text in it fails, which lets callers use
    // lines[0] unchecked.
    size_t start = 0;
    while (start <= text.size())
    {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos)
            stop = text.size();
        if (stop > start)
            lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return !lines.empty();
}

int64_t LineNumber(const std::string& line)
{
    return std::strtoll(line.c_str(), nullptr, 10);
}

bool WriteInfoText(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kFileWriteMode, kFileOpenSilent | kFileOpenRetry))
        return false;
    const bool written = file.Write(text.data(), static_cast<int>(text.size()));
    // Close comes first in the condition so that it also runs after a failed write, and its own
    // failure counts too.
    return file.Close() && written;
}
} // namespace

int64_t GetCacheTimeNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

size_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time)
{
    // Time 1700000000 with names a and b gives "-1\n1700000000\n2\na\nb\n", 20 bytes.
    std::string text = "-1\n";
    text += std::to_string(time) + "\n";
    text += std::to_string(names.size()) + "\n";
    for (const std::string& name : names)
        text += name + "\n";
    if (!WriteInfoText(PathJoin(folder, "__info"), text))
        return 0;
    return text.size();
}

size_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteBundleInfo(folder, names, GetCacheTimeNow());
}

bool ReadBundleInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(PathJoin(folder, "__info"), lines))
        return false;
    if (LineNumber(lines[0]) >= 0)
        return false;
    if (lines.size() < 2)
        return false;
    if (time != nullptr)
        *time = LineNumber(lines[1]);
    if (lines.size() < 3)
        return false;
    // Without a name list the count is not checked, so a file listing no files is valid here but
    // fails when names are asked for.
    if (names == nullptr)
        return true;
    // The count is taken only as far as names are present: a corrupt count must not size the list.
    const int64_t count = LineNumber(lines[2]);
    const size_t present = lines.size() - 3;
    if (count <= 0 || present == 0)
    {
        names->clear();
        return false;
    }
    const size_t taken = static_cast<uint64_t>(count) < present ? static_cast<size_t>(count) : present;
    names->assign(lines.begin() + 3, lines.begin() + 3 + static_cast<std::ptrdiff_t>(taken));
    // A count of 3 with two names present yields both names but false; a count of 2 with three
    // present yields the first two and true.
    return static_cast<uint64_t>(count) == taken;
}

bool WriteCacheInfo(const std::string& path, int32_t expiration, int64_t oldest)
{
    // Two numbers of up to 20 digits, the 1, three newlines and the terminator need at most 45
    // characters.
    char text[96];
    std::snprintf(text, sizeof(text), "%llu\n%d\n%llu\n",
                  static_cast<unsigned long long>(static_cast<int64_t>(expiration)), 1,
                  static_cast<unsigned long long>(oldest));
    return WriteInfoText(path, text);
}

bool ReadCacheInfo(const std::string& path, int64_t* expiration, int64_t* oldest)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(path, lines))
        return false;
    // Written as the unsigned form of a sign-extended value, so read back the same way.
    if (expiration != nullptr)
        *expiration = static_cast<int64_t>(std::strtoull(lines[0].c_str(), nullptr, 10));
    // The expiration line alone is enough; a second line, if present, must be positive and be
    // followed by a third.
    if (lines.size() == 1)
        return true;
    if (LineNumber(lines[1]) <= 0)
        return false;
    if (lines.size() < 3)
        return false;
    if (oldest != nullptr)
        *oldest = LineNumber(lines[2]);
    return true;
}

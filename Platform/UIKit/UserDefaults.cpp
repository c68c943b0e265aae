/*
 * Keeps typed values in a sorted map behind one mutex and moves them to and from a text file made
 * of a header line and one line per value. Load fills the map and sets aside the lines it cannot
 * parse; the setters go through Store, which marks the map dirty; Synchronize writes the map and
 * the set-aside lines to a new file and swaps it in whole. When Load cannot read or recognise the
 * file it sets a flag that blocks saving until another Load clears it. The standard store is one
 * process-wide instance of the same class.
 */
#include "Platform/UIKit/UserDefaults.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Load accepts a non-empty file only when its first line equals this text, so changing it makes
// existing files refused.
const char kFileHeader[] = "TovakUserDefaults 1";

// Keys and strings may hold any byte; the line structure needs these four escaped.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        // A raw tab would end the key early, a raw LF would end the line, and NextLine would strip
        // a raw CR at the end. A key of a, tab, b is written as the four characters a\tb.
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
        }
    }
}

// Reverses AppendEscaped. On false, out holds only the part decoded so far and must not be used.
bool Unescape(const char* begin, const char* end, std::string& out)
{
    out.clear();
    for (const char* p = begin; p < end; ++p)
    {
        if (*p != '\\')
        {
            out += *p;
            continue;
        }
        // A backslash as the last byte escapes nothing; stopping here also keeps the switch from
        // reading at end.
        if (++p == end)
            return false;
        switch (*p)
        {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        default: return false;
        }
    }
    return true;
}

// Values come out in the map's key order, so equal stores give equal text. The integer 5 under
// "volume" becomes "i volume", a tab, "5" and an LF.
std::string SerializeValues(const std::map<std::string, UserDefaultsValue>& values,
                            const std::vector<std::string>& damagedLines)
{
    std::string text = kFileHeader;
    text += '\n';
    for (const auto& [key, value] : values)
    {
        // Longer than any int32_t or shortest float text, so to_chars cannot run out of room and
        // its error code goes unchecked. It writes no terminator, hence the appends by pointer
        // range.
        char number[64];
        switch (value.type)
        {
        case UserDefaultsValue::kInteger:
        {
            text += "i ";
            AppendEscaped(text, key);
            const auto result = std::to_chars(number, number + sizeof(number), value.integerValue);
            text += '\t';
            text.append(number, result.ptr);
            break;
        }
        case UserDefaultsValue::kFloat:
        {
            text += "f ";
            AppendEscaped(text, key);
            // Shortest text that reads back as the same float.
            const auto result = std::to_chars(number, number + sizeof(number), value.floatValue);
            text += '\t';
            text.append(number, result.ptr);
            break;
        }
        case UserDefaultsValue::kString:
            text += "s ";
            AppendEscaped(text, key);
            text += '\t';
            AppendEscaped(text, value.stringValue);
            break;
        }
        text += '\n';
    }
    for (const std::string& line : damagedLines)
    {
        text += line;
        text += '\n';
    }
    return text;
}

// One line of the text from the offset, without its LF or the CRs before it; the offset moves past it.
std::string NextLine(const std::string& text, size_t& at)
{
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    std::string line = text.substr(at, end - at);
    // When the last line has no LF this lands one past text.size(), so callers must test the
    // offset with < and not with !=.
    at = end + 1;
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Expects a type letter, a space, the key, a tab and the value. On false, key and value may be
// half filled; Load then discards both.
bool ParseLine(const std::string& line, std::string& key, UserDefaultsValue& value)
{
    // Three bytes are the least a valid line can have: "s", a space and a tab, which is an empty
    // string under an empty key.
    if (line.size() < 3 || line[1] != ' ')
        return false;
    // The first tab is the separator, because a tab inside a key is stored escaped.
    const size_t tab = line.find('\t', 2);
    if (tab == std::string::npos)
        return false;
    const char* keyBegin = line.data() + 2;
    const char* valueBegin = line.data() + tab + 1;
    const char* end = line.data() + line.size();
    if (!Unescape(keyBegin, line.data() + tab, key))
        return false;
    switch (line[0])
    {
    case 'i':
    {
        value.type = UserDefaultsValue::kInteger;
        const auto result = std::from_chars(valueBegin, end, value.integerValue);
        // The number must use up the rest of the line: "12x" stops before the x and is refused,
        // and so is an integer that does not fit int32_t.
        return result.ec == std::errc() && result.ptr == end;
    }
    case 'f':
    {
        value.type = UserDefaultsValue::kFloat;
        const auto result = std::from_chars(valueBegin, end, value.floatValue);
        return result.ec == std::errc() && result.ptr == end;
    }
    case 's':
        value.type = UserDefaultsValue::kString;
        return Unescape(valueBegin, end, value.stringValue);
    default:
        return false;
    }
}

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        // write may take only part of the bytes, so each round continues from what was already
        // accepted.
        const ssize_t result = write(fd, text.data() + written, text.size() - written);
        if (result < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(result);
    }
    return true;
}

// Temporary file beside the target, synced, then renamed over it; the folder is synced so the
// rename itself survives a power loss.
bool ReplaceFileAtomically(const std::string& path, const std::string& text, int& errorCode)
{
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code error;
    // The error is not examined: if the folder is still missing, creating the temporary file below
    // fails and reports it.
    std::filesystem::create_directories(folder, error);

    // The same folder means the same file system, which rename needs in order to replace the
    // target in one step. mkstemps fills in the six X characters in place; 4 is the length of
    // ".tmp".
    std::string temporary = path + ".XXXXXX.tmp";
    const int fd = mkstemps(temporary.data(), 4);
    if (fd < 0)
    {
        errorCode = errno;
        return false;
    }
    // The data is synced before the rename; otherwise a power loss could leave the final name
    // pointing at incomplete contents.
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when writing
    // failed.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        // Read before unlink, which may change errno.
        errorCode = errno;
        unlink(temporary.c_str());
        return false;
    }
    // The new file is already in place here, so failing to open or sync the folder does not turn
    // the save into a failure.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}
} // namespace

const char* UserDefaultsValue::GetObjCType() const
{
    switch (type)
    {
    case kInteger: return "i";
    case kFloat: return "f";
    default: return "";
    }
}

int32_t UserDefaultsValue::GetIntValue() const
{
    if (type == kInteger)
        return integerValue;
    if (type == kFloat)
    {
        // Out-of-range floats saturate instead of being undefined.
        if (!(floatValue == floatValue))
            return 0;
        // 2147483648.0f is 2^31 exactly, while INT32_MAX has no exact float. The largest float
        // below it, 2147483520, still fits the cast further down.
        if (floatValue >= 2147483648.0f)
            return INT32_MAX;
        if (floatValue <= -2147483648.0f)
            return INT32_MIN;
        return static_cast<int32_t>(floatValue);
    }
    return 0;
}

float UserDefaultsValue::GetFloatValue() const
{
    if (type == kFloat)
        return floatValue;
    // Integers beyond 2^24 may be rounded: 16777217 reads back as 16777216.
    if (type == kInteger)
        return static_cast<float>(integerValue);
    return 0.0f;
}

// The file is not read here. Load has to run before the first Synchronize, or an existing file
// would be replaced by just the values set so far.
UserDefaults::UserDefaults(const std::string& path) : m_Path(path), m_Dirty(false), m_KeepUnreadableFile(false)
{
}

bool UserDefaults::Load()
{
    MutexLock lock(m_Mutex);
    // Everything is reset before the path is looked at, so changes not yet saved are dropped
    // whatever the outcome.
    m_Values.clear();
    m_DamagedLines.clear();
    m_Dirty = false;
    m_KeepUnreadableFile = false;
    if (m_Path.empty())
        return true;
    std::error_code error;
    // Only a definite "does not exist" counts as an empty store; when the check itself fails, the
    // read below decides.
    if (!std::filesystem::exists(m_Path, error) && !error)
        return true;
    std::ifstream in(m_Path, std::ios::binary);
    std::ostringstream contents;
    const bool regular = std::filesystem::is_regular_file(m_Path, error);
    // For an empty file this sets the fail state on contents and not on in, so an empty file still
    // loads as an empty store.
    if (regular && in)
        contents << in.rdbuf();
    if (!regular || !in || in.bad())
    {
        // Saving now would replace preferences that may only be out of reach for the moment.
        m_KeepUnreadableFile = true;
        ErrorString(FormatString("Could not read the preferences file %s; it is kept and changes are not saved",
                                 m_Path.c_str()).c_str());
        return false;
    }
    const std::string text = contents.str();
    size_t lineStart = 0;
    // A file that does not start with the store's header is someone else's (or noise): it is
    // neither read nor overwritten.
    if (!text.empty() && NextLine(text, lineStart) != kFileHeader)
    {
        m_KeepUnreadableFile = true;
        WarningString(FormatString("The preferences file %s is not a preferences file; it is kept as it is and "
                                   "changes are not saved",
                                   m_Path.c_str())
                          .c_str());
        return false;
    }

    // The offset already stands past the header. When a key appears twice the later line wins, and
    // blank lines are dropped.
    while (lineStart < text.size())
    {
        std::string line = NextLine(text, lineStart);
        std::string key;
        UserDefaultsValue value;
        if (ParseLine(line, key, value))
            m_Values[key] = value;
        else if (!line.empty())
            m_DamagedLines.push_back(std::move(line));
    }
    if (!m_DamagedLines.empty())
        WarningString(FormatString("%zu damaged lines in the preferences file %s were not read; they are kept as "
                                   "they are",
                                   m_DamagedLines.size(), m_Path.c_str())
                          .c_str());
    return true;
}

bool UserDefaults::SetPathAndLoad(const std::string& path)
{
    {
        MutexLock lock(m_Mutex);
        // The inner scope gives up the mutex before Load locks it for itself.
        m_Path = path;
    }
    return Load();
}

std::string UserDefaults::GetPath() const
{
    MutexLock lock(m_Mutex);
    return m_Path;
}

void UserDefaults::Store(const std::string& key, const UserDefaultsValue& value)
{
    MutexLock lock(m_Mutex);
    // Replaces a value of another type as well, and marks the store dirty even when the value is
    // unchanged.
    m_Values[key] = value;
    m_Dirty = true;
}

void UserDefaults::SetInteger(const std::string& key, int32_t value)
{
    UserDefaultsValue stored;
    stored.type = UserDefaultsValue::kInteger;
    stored.integerValue = value;
    Store(key, stored);
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    UserDefaultsValue stored;
    stored.type = UserDefaultsValue::kFloat;
    stored.floatValue = value;
    Store(key, stored);
}

void UserDefaults::SetString(const std::string& key, const std::string& value)
{
    UserDefaultsValue stored;
    stored.type = UserDefaultsValue::kString;
    stored.stringValue = value;
    Store(key, stored);
}

bool UserDefaults::GetValue(const std::string& key, UserDefaultsValue& value) const
{
    MutexLock lock(m_Mutex);
    const auto found = m_Values.find(key);
    // The caller's value is left untouched when the key is missing, so it can hold a default
    // beforehand.
    if (found == m_Values.end())
        return false;
    value = found->second;
    return true;
}

void UserDefaults::Remove(const std::string& key)
{
    MutexLock lock(m_Mutex);
    // Removing a missing key changes nothing and so causes no write.
    if (m_Values.erase(key) > 0)
        m_Dirty = true;
}

std::vector<std::string> UserDefaults::GetAllKeys() const
{
    MutexLock lock(m_Mutex);
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

bool UserDefaults::Synchronize()
{
    MutexLock lock(m_Mutex);
    // Tested before the path, so an unchanged store reports success even when it could not be
    // saved.
    if (!m_Dirty)
        return true;
    if (m_Path.empty() || m_KeepUnreadableFile)
        return false;
    int errorCode = 0;
    // The mutex stays held during the write, so no change can slip in between the serialized text
    // and the clearing of m_Dirty. After a failure m_Dirty stays set and the next call tries
    // again.
    if (!ReplaceFileAtomically(m_Path, SerializeValues(m_Values, m_DamagedLines), errorCode))
    {
        ErrorString(FormatString("Could not save the preferences file %s: %s", m_Path.c_str(),
                                 std::strerror(errorCode)).c_str());
        return false;
    }
    m_Dirty = false;
    return true;
}

std::string GetDefaultUserDefaultsPath()
{
    const std::string library = GetStandardFolderPath(kStandardFolderLibrary);
    // The empty path goes on to the constructor, which makes the standard store memory-only.
    if (library.empty())
        return library;
    return library + "/Preferences/UserDefaults.prefs";
}

UserDefaults& GetStandardUserDefaults()
{
    static UserDefaults standard(GetDefaultUserDefaultsPath());
    // The second static exists to run Load exactly once, after the constructor; threads arriving
    // during the first call wait for it.
    static const bool loaded = standard.Load();
    (void)loaded;
    return standard;
}

void SetStandardUserDefaultsPath(const std::string& path)
{
    // If this is the first use, the default file is loaded first and its values are then replaced.
    GetStandardUserDefaults().SetPathAndLoad(path);
}

/*
 * Turns `saved` and `stored` scenario steps into checks and runs them against the preferences file
 * left behind by a run. ParseE2EPrefsStep validates a step while the scenario is read, and
 * E2EPrefsFailures later loads the file and returns one sentence for each check that does not
 * hold. The first saved step makes it fetch, decipher and parse slot 0 once, and the later saved
 * steps share that tree. Relative steps also look the same path up in a new game's tree and
 * compare numbers. Trouble with the file or the slot ends the run of checks with that single
 * message.
 */
#include "e2e/scenario/E2EPrefs.h"

#include "Platform/UIKit/UserDefaults.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace
{
bool ParseDecimal(const std::string& text, double& value)
{
    // strtod on an empty text converts nothing and leaves end on the terminator, so the test below
    // would take it for a 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would fail a good
    // number. The isfinite test turns away "inf" and "nan", which strtod accepts.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

std::string NumberText(double value)
{
    // The default stream precision is six significant digits, so 130 prints as "130" but 1234567
    // as "1.23457e+06". The text goes into a failure message; the comparison itself uses the
    // double.
    std::ostringstream text;
    text << value;
    return text.str();
}

// "key/count/value" with a count of decimal digits only.
bool ParseLine(const std::string& line, E2ESaveNode& node, size_t& count, std::string& why)
{
    const size_t first = line.find('/');
    const size_t second = first == std::string::npos ? std::string::npos : line.find('/', first + 1);
    if (second == std::string::npos)
    {
        why = "not 'key/childCount/value'";
        return false;
    }
    if (line.find('/', second + 1) != std::string::npos)
    {
        why = "a '/' in the value, which reads back cut short";
        return false;
    }
    const std::string digits = line.substr(first + 1, second - first - 1);
    // Nine digits at most keep the count within a 32-bit unsigned long, so strtoul cannot
    // overflow. The digit test also stops a sign, because strtoul would accept "-1" and wrap it to
    // a huge count.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    {
        why = "the child count '" + digits + "' is not decimal";
        return false;
    }
    node.key = line.substr(0, first);
    node.value = line.substr(second + 1);
    count = std::strtoul(digits.c_str(), nullptr, 10);
    return true;
}
} // namespace

// Works with a stack of parents that still await children instead of recursion. For "/2/",
// "home/2/", "text/0/Aldric", "flag/0/F", "troops/0/" the root opens with 2, home takes one of
// them and opens with 2, text and flag use those up and close home, and troops closes the root.
// Success needs the stack to empty exactly at the last line.
bool ParseE2ESaveTree(const std::string& text, E2ESaveNode& root, std::string& error)
{
    root = E2ESaveNode();
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // getline returns an unfinished last line like a finished one, so a text cut off in mid-line
    // shows only in its last character. Testing for no lines first keeps back() away from an empty
    // string.
    if (lines.empty() || text.back() != '\n')
    {
        error = lines.empty() ? "the tree is empty" : "the last line has no line break";
        return false;
    }
    // Clears the root, so a caller never gets a half-built tree. The number is a zero-based index
    // and is reported counting from 1.
    auto fail = [&](size_t number, const std::string& why) {
        error = "tree line " + std::to_string(number + 1) + ": " + why;
        root = E2ESaveNode();
        return false;
    };
    size_t count = 0;
    std::string why;
    if (!ParseLine(lines[0], root, count, why))
        return fail(0, why);
    if (!root.key.empty() || !root.value.empty())
        return fail(0, "the root line is not '/<count>/'");
    // Nodes still waiting for children, with how many.
    std::vector<std::pair<E2ESaveNode*, size_t>> open;
    // Reserved in full, so the parents on the stack never move.
    root.children.reserve(std::min(count, lines.size()));
    // Leaves are not put on the stack: an entry with 0 would wrap round when the loop decrements
    // it.
    if (count > 0)
        open.emplace_back(&root, count);
    size_t next = 1;
    for (; next < lines.size() && !open.empty(); ++next)
    {
        E2ESaveNode* parent = open.back().first;
        // The parent is counted down and popped before the child is opened. After the push the
        // child would be on top, and the pop would remove it instead of its parent.
        if (--open.back().second == 0)
            open.pop_back();
        E2ESaveNode node;
        if (!ParseLine(lines[next], node, count, why))
            return fail(next, why);
        parent->children.push_back(std::move(node));
        E2ESaveNode& added = parent->children.back();
        // The cap keeps a damaged count from reserving huge memory. It still leaves room enough,
        // since the children cannot outnumber the lines, so this vector does not reallocate while
        // the stack points into it.
        added.children.reserve(std::min(count, lines.size()));
        if (count > 0)
            open.emplace_back(&added, count);
    }
    // The top of the stack is the innermost node still short of children, and the line named is
    // the last one read.
    if (!open.empty())
        return fail(lines.size() - 1, "the text ends with " + std::to_string(open.back().second) +
                                          " children of '" + open.back().first->key + "' missing");
    if (next < lines.size())
        return fail(next, "a line after the root's last descendant");
    return true;
}

// Descends one name per turn: "home/text" looks for "home" under the root, then "text" under that,
// and a name not found ends the loop with null. An empty path looks for a child with an empty key
// and does not mean the root. The result points into the caller's tree and is valid as long as
// that tree is unchanged.
const E2ESaveNode* FindE2ESaveNode(const E2ESaveNode& root, const std::string& path)
{
    const E2ESaveNode* node = &root;
    size_t start = 0;
    while (node != nullptr && start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const E2ESaveNode* found = nullptr;
        // The first of a repeated name, as the game's reader finds it.
        for (const E2ESaveNode& child : node->children)
            if (child.key == name)
            {
                found = &child;
                break;
            }
        node = found;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return node;
}

// Any word other than "saved" is read as "stored", so the caller must pass one of the two. On
// failure the check keeps its kind and line but gets no name or value.
bool ParseE2EPrefsStep(const std::string& word, const std::string& rest, int line, E2EPrefsCheck& check,
                       std::string& error)
{
    check = E2EPrefsCheck();
    check.line = line;
    std::istringstream words(rest);
    std::string name, op;
    words >> name >> op;
    std::string value;
    std::getline(words, value);
    // The value is the rest of the line, so a text may hold spaces. Extraction leaves the blank
    // after the operator in place; when nothing but blanks follow, the search gives npos and the
    // whole value is erased.
    value.erase(0, value.find_first_not_of(' '));
    double number = 0.0;
    if (word == "saved")
    {
        check.kind = E2EPrefsCheck::kSaved;
        const bool relative = op == "+" || op == "-";
        if (name.empty() || (op != "=" && !relative) || value.empty() || (relative && !ParseDecimal(value, number)))
        {
            error = "expected 'saved <path> = <text>' or 'saved <path> +|- <number>'";
            return false;
        }
    }
    else
    {
        check.kind = E2EPrefsCheck::kStored;
        const bool isInt = op == "int" && value.empty();
        if (name.empty() || (!isInt && (op != "=" || !ParseDecimal(value, number) || number != std::floor(number))))
        {
            error = "expected 'stored <key> int' or 'stored <key> = <integer>'";
            return false;
        }
        if (isInt)
            op = "i";
    }
    check.name = name;
    // The conditions above let through "=", "+", "-" or the int form, so op has a first character
    // here.
    check.op = op[0];
    check.value = value;
    return true;
}

std::vector<std::string> E2EPrefsFailures(const std::vector<E2EPrefsCheck>& checks, const E2EPrefsContext& context)
{
    std::vector<std::string> failures;
    if (checks.empty())
        return failures;
    UserDefaults prefs(context.prefsPath);
    if (!prefs.Load())
        return {"cannot read the preferences file '" + context.prefsPath + "'"};

    E2ESaveNode tree, start;
    bool treeRead = false, startRead = false;
    std::string error;
    for (const E2EPrefsCheck& check : checks)
    {
        if (check.kind != E2EPrefsCheck::kSaved || treeRead)
            continue;
        UserDefaultsValue stored;
        std::string plain;
        // A value of another type under the slot's key counts as not saved, just like a missing
        // one.
        if (!prefs.GetValue(context.slotKey, stored) || stored.type != UserDefaultsValue::kString)
            return {"slot 0 is not saved: no text under '" + context.slotKey + "'"};
        if (!context.decipher(stored.stringValue, context.keyText, plain, error))
            return {"slot 0 does not decipher: " + error};
        if (!ParseE2ESaveTree(plain, tree, error))
            return {"slot 0 is not a saved tree: " + error};
        // An unreadable new-game tree does not end the checks: steps with '=' still run, and the
        // relative ones report that a new game saves no number.
        startRead = ParseE2ESaveTree(context.newGameTree, start, error);
        treeRead = true;
    }
    for (const E2EPrefsCheck& check : checks)
    {
        const std::string where = "line " + std::to_string(check.line) + ": ";
        if (check.kind == E2EPrefsCheck::kStored)
        {
            UserDefaultsValue stored;
            const bool present = prefs.GetValue(check.name, stored);
            // The type is checked for both stored forms, so an 'i' step needs nothing more. A
            // value is compared only after that, and only for '='.
            if (!present || stored.type != UserDefaultsValue::kInteger)
                failures.push_back(where + "the preference '" + check.name + "' is " +
                                   (present ? "not an integer" : "not stored"));
            else if (check.op == '=' && stored.integerValue != std::strtod(check.value.c_str(), nullptr))
                failures.push_back(where + "the preference '" + check.name + "' is " +
                                   std::to_string(stored.integerValue) + ", not " + check.value);
            continue;
        }
        const E2ESaveNode* node = FindE2ESaveNode(tree, check.name);
        if (node == nullptr)
        {
            failures.push_back(where + "slot 0 has no entry '" + check.name + "'");
            continue;
        }
        if (check.op == '=')
        {
            // Equality is by text, so "130" and "130.0" differ here, while the relative steps
            // below compare them as numbers.
            if (node->value != check.value)
                failures.push_back(where + "slot 0's '" + check.name + "' is '" + node->value + "', not '" + check.value +
                                   "'");
            continue;
        }
        const E2ESaveNode* first = startRead ? FindE2ESaveNode(start, check.name) : nullptr;
        double now = 0.0, before = 0.0, by = 0.0;
        ParseDecimal(check.value, by);
        if (first == nullptr || !ParseDecimal(first->value, before))
        {
            failures.push_back(where + "a new game saves no number at '" + check.name + "'");
            continue;
        }
        // With 30 in a new game, "+ 100" expects 130. The comparison is exact, without a
        // tolerance.
        const double expected = check.op == '+' ? before + by : before - by;
        if (!ParseDecimal(node->value, now) || now != expected)
            failures.push_back(where + "slot 0's '" + check.name + "' is '" + node->value + "', not " +
                               NumberText(expected) + " (a new game's " + first->value + " " + check.op + " " +
                               check.value + ")");
    }
    return failures;
}

#pragma once

#include <functional>
#include <string>
#include <vector>

// Checks on the preferences file a run leaves: the saved game of slot 0 (deciphered, read as the
// pre-order tree of "key/childCount/value" lines) and the plain preference values beside it.

// One node of the saved tree.
struct E2ESaveNode
{
    std::string key;
    std::string value;
    std::vector<E2ESaveNode> children;
};

// Reads the tree strictly: every line "key/childCount/value" with a decimal count and no further
// '/', each node followed by exactly its children, nothing after the root's last descendant, and
// the root line "/<count>/". False with the line number and why.
bool ParseE2ESaveTree(const std::string& text, E2ESaveNode& root, std::string& error);

// The node at the names joined by '/' below the root; null when there is none.
const E2ESaveNode* FindE2ESaveNode(const E2ESaveNode& root, const std::string& path);

// A scenario step on the file:
//   saved <path> = <text>        slot 0's entry at the path holds the text
//   saved <path> +|- <number>    ... holds the number a new game starts with there, raised or
//                                lowered by that much
//   stored <key> int             the preference is an integer
//   stored <key> = <number>      the preference is that integer
struct E2EPrefsCheck
{
    enum Kind
    {
        kSaved,
        kStored,
    };
    Kind kind = kSaved;
    int line = 0;
    std::string name; // the tree path or the preference key
    char op = '=';    // '=', '+', '-', or 'i' for "is an integer"
    std::string value;
};

// The step's words after "saved" or "stored"; false with why.
bool ParseE2EPrefsStep(const std::string& word, const std::string& rest, int line, E2EPrefsCheck& check,
                       std::string& error);

struct E2EPrefsContext
{
    std::string prefsPath;
    std::string slotKey;     // slot 0's preference key
    std::string keyText;     // the cipher's key text (the device's id)
    std::string newGameTree; // what the relative steps count from
    // The game's cipher: the stored text deciphered, or false with why.
    std::function<bool(const std::string& stored, const std::string& keyText, std::string& plain, std::string& error)>
        decipher;
};

// Every check that fails, described; empty when all hold. Any saved step first checks that the
// slot is stored, deciphers and is a well-formed tree.
std::vector<std::string> E2EPrefsFailures(const std::vector<E2EPrefsCheck>& checks, const E2EPrefsContext& context);

#pragma once

#include "e2e/scenario/E2EContent.h"

#include <string>

// What the driver learns from the game's own code: the build's game assembly in an embedded
// runtime reads the build's tables through the game's loaders, and its cipher deciphers the save.
// Nothing here has its own idea of a table's or a save's format.

// The game's TextAssetCipher.Decode of the text under the key text; false (with the reason) when
// the runtime cannot run it or the text does not decipher.
bool E2EDecipher(const std::string& text, const std::string& keyText, std::string& plain, std::string& error);

// A new game's data loaded from the build's tables as the home scene's confirm does it.
bool E2EReadContentFacts(E2EContentFacts& facts, std::string& error);

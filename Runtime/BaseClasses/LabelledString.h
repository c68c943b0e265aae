#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <string>

// The engine's string for names and serialized text; its storage carries a memory label.
using LabelledString = std::basic_string<char, std::char_traits<char>, LabelledAllocator<char>>;

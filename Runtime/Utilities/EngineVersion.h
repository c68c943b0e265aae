#pragma once

// The engine version text, as start-up prints it, files carry it and scripts read it.
inline constexpr const char* kEngineVersion = "3.5.6f4";

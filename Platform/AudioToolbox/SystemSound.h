#pragma once

#include <vector>

// The platform's system sounds. Nothing sounds on this host: each sound played is recorded, and
// the vibration sound prints a line so a run shows where the phone would vibrate.
constexpr unsigned kSystemSoundVibrate = 4095;

void PlaySystemSound(unsigned soundID);
// Every sound played since the last clear, in order.
std::vector<unsigned> GetPlayedSystemSounds();
void ClearPlayedSystemSounds();

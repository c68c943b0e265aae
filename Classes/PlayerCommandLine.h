#pragma once

#include <string>

// How the simulated device and the player run, as given on the player's command line.
struct PlayerOptions
{
    std::string bundle;   // empty: the executable's folder
    int screenWidth = 480; // points
    int screenHeight = 320;
    float screenScale = 1.0f;
    std::string device;   // empty: the simulated device's default model
    std::string ios = "6.0";
    long frames = -1;     // -1: run until the game quits
    std::string input;
    std::string capture;
    int captureEvery = 1;
    std::string audioWav;
    std::string prefs;    // empty: under the bundle's Library/Preferences
    int gles = 2;         // the highest OpenGL ES API to try: 1 or 2
    std::string store;    // the payment service's script; empty: payments on, no products
    std::string ads = "served"; // what the ad service answers: served, failed or failed:TEXT
    double frameTime = 0.0; // --frame-time: seconds each frame advances the clock; 0: the clock runs on its own
    bool seedGiven = false;
    int seed = 0;         // --seed: the scripts' random seed before the first level
    bool help = false;    // --help: print the options and end
};

// The options, one line each, as --help prints them.
const char* PlayerUsageText();

// False with a one-line reason for an unknown option, a missing or malformed value, a bundle
// that is not a folder, an input script or store script that cannot be read, a bad --ads value, an empty --audio-wav path or
// --capture-every without --capture, a --frame-time outside (0, 1] or a --seed that is no 32-bit whole number. --help anywhere sets help and ends parsing.
bool ParsePlayerCommandLine(int argc, const char* const* argv, PlayerOptions& options, std::string& error);

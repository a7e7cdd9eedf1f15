#pragma once
#include <string>
#include <vector>

// The player's command line.
struct PlayerOptions
{
    struct Capture
    {
        int frame;
        std::string path;
    };

    std::string bundle;       // empty: the folder of the program
    bool headless = false;
    int frames = -1;          // stop after this many frames; -1: no limit
    std::string inputScript;  // empty: none
    std::string record;       // empty: none; else the input script the windowed run writes
    std::string frameStats;   // empty: none; else the file of per-frame measurements
    std::vector<Capture> captures;
    std::string audioWav;     // empty: sound goes to the device (none when headless)
    bool reportLevels = false; // a line for each level switch: frame, build index, name
    std::vector<int> physicsHashes; // frames after which the physics state's hash is printed
    int reportMemoryEvery = 0; // above 0: a memory line every this many frames and at each load of scene 0
    bool help = false;
};

// False, with a message in error, for an unknown option or a bad value.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error);
const char* PlayerUsage();

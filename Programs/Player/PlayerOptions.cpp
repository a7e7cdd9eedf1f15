/*
 * Turns the command line into a PlayerOptions in one pass from left to right. Each option is
 * matched by its exact name, its value is taken from the next argument, and the first mistake ends
 * the parse with a message in error. Rules between options are tested after the loop, so the order
 * in which they are given does not matter.
 */
#include "Programs/Player/PlayerOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// A whole decimal number from 0 to INT_MAX.
bool ParseCount(const std::string& text, int& value)
{
    // Digits only, which refuses an empty text, blanks and signs; strtol alone would accept " 7"
    // or "+7".
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), nullptr, 10);
    // errno catches a number too large for long; the comparison catches one that fits a long but
    // not an int, such as 3000000000 where long has 64 bits.
    if (errno != 0 || parsed > INT_MAX)
        return false;
    value = int(parsed);
    return true;
}
}

const char* PlayerUsage()
{
    // RunPlayerProgram prints this to stderr after a bad command line and to stdout for --help. It
    // repeats the option names that ParsePlayerOptions matches, so a change there needs one here.
    return "usage: tolvu-player [--bundle DIR] [--headless] [--frames N] [--input FILE] [--capture N:FILE.png]... [--audio-wav FILE] [--report-levels] [--physics-hash N]... [--record FILE] [--frame-stats FILE] [--report-memory N]\n"
           "  --bundle DIR          the folder that holds Data/ (default: the program's folder)\n"
           "  --headless            no window; time runs on a virtual clock, frame k at k/30 s\n"
           "  --frames N            stop after N frames, then terminate as the system would\n"
           "  --input FILE          touches, accelerometer samples and life-cycle events by frame\n"
           "  --capture N:FILE.png  write what frame N drew as a PNG file (repeatable)\n"
           "  --audio-wav FILE      write the sound to a WAV file (16-bit stereo), one frame's worth per frame\n"
           "  --report-levels       print a line for each level switch: the frame, the build index and the name\n"
           "  --physics-hash N      print a hash of every rigid body's state after frame N (repeatable)\n"
           "  --record FILE         (window) write the touches, tilt, keys and focus as an input script; game\n"
           "                        time runs on the virtual clock, so a headless replay repeats the run\n"
           "  --frame-stats FILE    write a line a frame: real time, the player loop's stages, managed\n"
           "                        allocations and logged lines\n"
           "  --report-memory N     every N frames and at each load of scene 0, print the resident memory,\n"
           "                        the managed heap after a full collection and the live engine objects\n";
}

// options may be partly filled when the answer is false. An option with a single value that is
// given twice keeps the later one; --capture and --physics-hash add to their lists.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    // Argument 0 is the program's name.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Moves i on to the value, so the loop's own step then lands on the next option. The next
        // argument is taken whatever it looks like: after "--bundle", the word "--headless" would
        // be the folder.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
            {
                error = option + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // A value naming a file, which may not be empty.
        auto file = [&](std::string& out) {
            if (!value(out))
                return false;
            if (out.empty())
            {
                error = option + " needs a file";
                return false;
            }
            return true;
        };
        std::string text;
        // Parsing goes on after --help, so a mistake later on the line is still reported instead
        // of the usage.
        if (option == "--help" || option == "-h")
            options.help = true;
        else if (option == "--headless")
            options.headless = true;
        else if (option == "--report-levels")
            options.reportLevels = true;
        else if (option == "--physics-hash")
        {
            int frame = 0;
            if (!value(text))
                return false;
            if (!ParseCount(text, frame))
            {
                error = "--physics-hash needs a frame number, not '" + text + "'";
                return false;
            }
            // The position in this list matters: the frame driver keeps one done flag for each
            // entry under the same index.
            options.physicsHashes.push_back(frame);
        }
        else if (option == "--report-memory")
        {
            if (!value(text))
                return false;
            // Zero is the option's value for "off", so it is refused here.
            if (!ParseCount(text, options.reportMemoryEvery) || options.reportMemoryEvery == 0)
            {
                error = "--report-memory needs a whole number of frames above 0, not '" + text + "'";
                return false;
            }
        }
        else if (option == "--bundle")
        {
            if (!value(options.bundle))
                return false;
            // An empty folder already stands for the program's own, so it cannot be given by hand.
            if (options.bundle.empty())
            {
                error = "--bundle needs a folder";
                return false;
            }
        }
        else if (option == "--frames")
        {
            if (!value(text))
                return false;
            // The frame driver applies the limit only above 0; a zero let through would run
            // without end.
            if (!ParseCount(text, options.frames) || options.frames == 0)
            {
                error = "--frames needs a whole number above 0, not '" + text + "'";
                return false;
            }
        }
        else if (option == "--audio-wav")
        {
            if (!file(options.audioWav))
                return false;
        }
        else if (option == "--input")
        {
            if (!value(options.inputScript))
                return false;
        }
        else if (option == "--frame-stats")
        {
            if (!file(options.frameStats))
                return false;
        }
        else if (option == "--record")
        {
            if (!file(options.record))
                return false;
        }
        else if (option == "--capture")
        {
            if (!value(text))
                return false;
            // The first colon ends the frame number, and later ones belong to the path:
            // "12:out/a:b.png" is frame 12 and "out/a:b.png".
            const size_t colon = text.find(':');
            PlayerOptions::Capture capture;
            // The missing colon is tested first, because the other two conditions compute with its
            // position.
            if (colon == std::string::npos || !ParseCount(text.substr(0, colon), capture.frame) ||
                colon + 1 == text.size())
            {
                error = "--capture needs N:FILE.png, not '" + text + "'";
                return false;
            }
            capture.path = text.substr(colon + 1);
            options.captures.push_back(capture);
        }
        else
        {
            error = "unknown option '" + option + "'";
            return false;
        }
    }
    // A recording is what the window's devices did: a headless run has none, and events
    // replayed from a script would not be in it.
    if (!options.record.empty() && options.headless)
    {
        error = "--record needs the window, not --headless";
        return false;
    }
    // An empty inputScript means no script, so these two texts alone tell whether both were asked
    // for.
    if (!options.record.empty() && !options.inputScript.empty())
    {
        error = "--record cannot be combined with --input";
        return false;
    }
    return true;
}

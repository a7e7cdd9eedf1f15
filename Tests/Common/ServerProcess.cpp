/*
 * Starts a server program on port 0, so that the system picks a free port, and learns the number
 * from the line the program prints.
 */
#include "Common/ServerProcess.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kListeningPrefix = "listening on 127.0.0.1:";

std::vector<std::string> ServerArguments(const std::string& program, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = {std::string(TOLVU_BINARY_DIR) + "/bin/" + program, "--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}
}

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& options)
    : ChildProcess(ServerArguments(program, options), false)
{
    // Returning here leaves m_Port at 0, which Started reports as not running.
    if (!Spawned() || !WaitFor(kListeningPrefix, 5000))
        return;
    const std::string line = Last(kListeningPrefix);
    m_Port = std::atoi(line.c_str() + std::strlen(kListeningPrefix));
}

#pragma once
#include "Common/ChildProcess.h"

#include <functional>
#include <string>

// A client of this test program in a process of its own (see Main.cpp), talked to over
// its standard input and output. Every wait is bounded; the process is stopped when the
// object goes (quit, then killed after 2 s).
class ClientProcess : public ChildProcess
{
public:
    ClientProcess(const std::string& hosts, int port, const std::string& password)
        : ChildProcess({"/proc/self/exe", "--network-client", hosts, std::to_string(port), password.empty() ? "-" : password},
                       true)
    {
    }
    ~ClientProcess() override { Stop("quit", false); }

    bool Started() const { return Spawned(); }

    // Asks the client to disconnect and leave, pumping while it does.
    void Quit(const std::function<void()>& pump)
    {
        Send("quit");
        WaitFor("bye", 3000, pump);
        Stop("quit", false);
    }
};

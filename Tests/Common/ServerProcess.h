#pragma once
#include "Common/ChildProcess.h"

#include <string>
#include <vector>

// One of the kit's server programs (build/bin/tolvu-master-server ...) in a process of its
// own, listening on 127.0.0.1 at a free port: the port is read from its first stdout line
// ("listening on 127.0.0.1:PORT") within 5 s. Its later lines report what it did. Stopped
// by its pid when the object goes: SIGTERM, then SIGKILL after 2 s.
class ServerProcess : public ChildProcess
{
public:
    // The program's name in build/bin and its own options (--listen is added).
    explicit ServerProcess(const std::string& program, const std::vector<std::string>& options = {});

    // The port was read: the server is listening.
    bool Started() const { return m_Port > 0; }
    int Port() const { return m_Port; }
    // "127.0.0.1:PORT".
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_Port); }
    void Stop() { ChildProcess::Stop(nullptr, true); }

private:
    int m_Port = 0;
};

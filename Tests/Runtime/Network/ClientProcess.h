#pragma once
#include "Kits/Network/NetworkTypes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

// A client of this test program in a process of its own (see Main.cpp), talked to over
// its standard input and output. Every wait is bounded; the process is stopped when the
// object goes (quit, then killed after 2 s).
class ClientProcess
{
public:
    ClientProcess(const std::string& hosts, int port, const std::string& password)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const std::string portText = std::to_string(port);
        const std::string passwordText = password.empty() ? "-" : password;
        const char* argv[] = {"/proc/self/exe", "--network-client", hosts.c_str(), portText.c_str(), passwordText.c_str(),
                              nullptr};
        if (posix_spawn(&m_Pid, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_In = toChild[1];
        m_Out = fromChild[0];
        fcntl(m_Out, F_SETFL, O_NONBLOCK);
    }

    ~ClientProcess() { Stop(); }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    bool Started() const { return m_Pid > 0; }

    void Send(const std::string& command)
    {
        const std::string line = command + "\n";
        if (m_In >= 0 && write(m_In, line.data(), line.size()) < 0)
            return;
    }

    // True when n lines containing the text have arrived, pumping between reads.
    bool WaitFor(const std::string& text, int milliseconds, const std::function<void()>& pump, size_t n = 1)
    {
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        for (;;)
        {
            ReadLines();
            if (Count(text) >= n)
                return true;
            if (GetKitTime() >= end)
                return false;
            if (pump)
                pump();
            usleep(2000);
        }
    }

    size_t Count(const std::string& text) const
    {
        return size_t(std::count_if(m_Lines.begin(), m_Lines.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // The last line containing the text, or empty.
    std::string Last(const std::string& text) const
    {
        for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it)
            if (it->find(text) != std::string::npos)
                return *it;
        return std::string();
    }

    const std::vector<std::string>& Lines() { ReadLines(); return m_Lines; }

    std::string Transcript()
    {
        ReadLines();
        std::string text;
        for (const std::string& line : m_Lines)
            text += "  " + line + "\n";
        return text;
    }

    // Asks the client to disconnect and leave, pumping while it does.
    void Quit(const std::function<void()>& pump)
    {
        Send("quit");
        WaitFor("bye", 3000, pump);
        Stop();
    }

private:
    void ReadLines()
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t count = m_Out >= 0 ? read(m_Out, buffer, sizeof buffer) : -1;
            if (count <= 0)
                break;
            m_Partial.append(buffer, size_t(count));
        }
        for (size_t end; (end = m_Partial.find('\n')) != std::string::npos;)
        {
            m_Lines.push_back(m_Partial.substr(0, end));
            m_Partial.erase(0, end + 1);
        }
    }

    void Stop()
    {
        if (m_In >= 0)
        {
            Send("quit");
            close(m_In);
            m_In = -1;
        }
        if (m_Pid > 0)
        {
            const uint64_t end = GetKitTime() + 2000;
            int status = 0;
            while (waitpid(m_Pid, &status, WNOHANG) == 0)
            {
                if (GetKitTime() >= end)
                {
                    kill(m_Pid, SIGKILL);
                    waitpid(m_Pid, &status, 0);
                    break;
                }
                usleep(5000);
            }
            m_Pid = -1;
        }
        ReadLines();
        if (m_Out >= 0)
        {
            close(m_Out);
            m_Out = -1;
        }
    }

    pid_t m_Pid = -1;
    int m_In = -1;
    int m_Out = -1;
    std::string m_Partial;
    std::vector<std::string> m_Lines;
};

#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A program in a process of its own whose standard output a test reads line by line and,
// when asked, whose standard input it writes. Every wait is bounded; the process is stopped
// when the object goes (see Stop).
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& arguments, bool withInput);
    virtual ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Spawned() const { return m_Pid > 0; }
    // One line to its standard input.
    void Send(const std::string& line);
    // Lines that contain the text.
    size_t Count(const std::string& text);
    // The last line containing the text, or empty.
    std::string Last(const std::string& text);
    const std::vector<std::string>& Lines();
    // Every line so far, indented, for failure messages.
    std::string Transcript();
    // True when n lines containing the text have arrived within the time, pumping between reads.
    bool WaitFor(const std::string& text, int milliseconds, const std::function<void()>& pump = nullptr, size_t n = 1);
    // Sends the last line (when given) and closes the input, sends SIGTERM when asked, and
    // waits 2 s for the process to end before killing it.
    void Stop(const char* lastLine, bool terminate);

private:
    void ReadLines();

    pid_t m_Pid = -1;
    int m_In = -1;
    int m_Out = -1;
    std::string m_Partial;
    std::vector<std::string> m_Lines;
};

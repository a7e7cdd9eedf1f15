/*
 * Runs a program with its output, and on request its input, connected to pipes, so that a test can
 * send it lines and search its answers. The query methods first call ReadLines, which drains the
 * pipe into m_Partial and moves finished lines to m_Lines; output is therefore collected only when
 * asked for. WaitFor repeats such a query until a deadline. Stop closes the input, reaps the child
 * and collects its last output, and lines gathered by then can still be queried.
 */
#include "Common/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace
{
uint64_t NowMilliseconds()
{
    // The monotonic clock keeps deadlines right when the wall clock is changed.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, bool withInput)
{
    int toChild[2] = {-1, -1}, fromChild[2];
    if (pipe(fromChild) != 0 || (withInput && pipe(toChild) != 0))
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withInput)
    {
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        // If the child kept this write end, it would never see end of file on its own input.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
    }
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    // argv needs writable character pointers, and the copies must live until the spawn has
    // returned.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A pid of -1 marks a failed start; Stop then skips the signal and the wait.
    if (copies.empty() || posix_spawn(&m_Pid, copies[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
        m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (withInput)
    {
        close(toChild[0]);
        m_In = toChild[1];
    }
    // While the parent held this write end, reading could never reach end of file.
    close(fromChild[1]);
    m_Out = fromChild[0];
    // Lets ReadLines return when the pipe is empty instead of waiting for the child.
    fcntl(m_Out, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    Stop(nullptr, true);
}

void ChildProcess::Send(const std::string& line)
{
    const std::string text = line + "\n";
    if (m_In >= 0 && write(m_In, text.data(), text.size()) < 0)
        return;
}

void ChildProcess::ReadLines()
{
    char buffer[4096];
    for (;;)
    {
        const ssize_t count = m_Out >= 0 ? read(m_Out, buffer, sizeof buffer) : -1;
        // Nothing to read yet, end of file and an error all end the loop alike.
        if (count <= 0)
            break;
        m_Partial.append(buffer, size_t(count));
    }
    // An unfinished line waits for its rest: "ab\ncd" yields the line "ab" and keeps "cd".
    for (size_t end; (end = m_Partial.find('\n')) != std::string::npos;)
    {
        m_Lines.push_back(m_Partial.substr(0, end));
        m_Partial.erase(0, end + 1);
    }
}

size_t ChildProcess::Count(const std::string& text)
{
    ReadLines();
    return size_t(std::count_if(m_Lines.begin(), m_Lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

std::string ChildProcess::Last(const std::string& text)
{
    ReadLines();
    for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it)
        if (it->find(text) != std::string::npos)
            return *it;
    return std::string();
}

const std::vector<std::string>& ChildProcess::Lines()
{
    ReadLines();
    return m_Lines;
}

std::string ChildProcess::Transcript()
{
    ReadLines();
    std::string text;
    for (const std::string& line : m_Lines)
        text += "  " + line + "\n";
    return text;
}

bool ChildProcess::WaitFor(const std::string& text, int milliseconds, const std::function<void()>& pump, size_t n)
{
    const uint64_t end = NowMilliseconds() + uint64_t(milliseconds);
    for (;;)
    {
        // Tested before the deadline, so even a wait of 0 milliseconds looks once.
        if (Count(text) >= n)
            return true;
        if (NowMilliseconds() >= end)
            return false;
        if (pump)
            pump();
        usleep(1000);
    }
}

void ChildProcess::Stop(const char* lastLine, bool terminate)
{
    if (m_In >= 0)
    {
        if (lastLine != nullptr)
            Send(lastLine);
        // Closing the pipe gives the child end of file, its cue to finish when no signal is sent.
        close(m_In);
        m_In = -1;
    }
    if (m_Pid > 0)
    {
        if (terminate)
            kill(m_Pid, SIGTERM);
        const uint64_t end = NowMilliseconds() + 2000;
        int status = 0;
        // The child has two seconds to exit; after that it is killed, and the blocking wait reaps
        // it so that no zombie remains.
        while (waitpid(m_Pid, &status, WNOHANG) == 0)
        {
            if (NowMilliseconds() >= end)
            {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &status, 0);
                break;
            }
            usleep(2000);
        }
        m_Pid = -1;
    }
    // Text written just before the exit is still in the pipe, so it is read before m_Out is
    // closed.
    ReadLines();
    if (m_Out >= 0)
    {
        close(m_Out);
        m_Out = -1;
    }
}

/*
 * Takes over the log's script callback and, on request, the console stream. Captures nest: a new
 * one saves the active capture and callback, and its destructor puts them back, so they must end
 * in reverse order of creation. While nested, messages reach only the innermost capture.
 */
#include "LogCapture.h"

#include <cstdlib>
#include <mutex>

namespace
{
LogCapture* g_Active = nullptr;
std::mutex g_Mutex;
}

LogCapture::LogCapture(bool captureConsole)
    : m_Previous(g_Active), m_PreviousCallback(GetLogCallback()), m_Console(nullptr), m_ConsoleBuffer(nullptr),
      m_ConsoleSize(0)
{
    g_Active = this;
    SetLogCallback(&LogCapture::Callback, true);
    if (captureConsole)
    {
        m_Console = open_memstream(&m_ConsoleBuffer, &m_ConsoleSize);
        SetConsoleStream(m_Console);
    }
}

LogCapture::~LogCapture()
{
    if (m_Console)
    {
        SetConsoleStream(nullptr);
        // The stream is detached first so that nothing prints into a closed file, and closed
        // before the free because closing may still write to the buffer or move it.
        fclose(m_Console);
        free(m_ConsoleBuffer);
    }
    g_Active = m_Previous;
    SetLogCallback(m_PreviousCallback, true);
}

void LogCapture::Callback(const std::string& message, const std::string&, int logType)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Active)
        g_Active->m_Entries.push_back({message, logType});
}

bool LogCapture::Contains(const std::string& fragment) const
{
    return CountContaining(fragment) != 0;
}

size_t LogCapture::CountContaining(const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    size_t n = 0;
    for (const Entry& e : m_Entries)
        if (e.message.find(fragment) != std::string::npos)
            ++n;
    return n;
}

std::string LogCapture::Console()
{
    if (!m_Console)
        return std::string();
    // A memory stream brings its buffer pointer and size up to date only on a flush or close.
    fflush(m_Console);
    return std::string(m_ConsoleBuffer, m_ConsoleSize);
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    m_Entries.clear();
    if (m_Console)
    {
        fflush(m_Console);
        fseek(m_Console, 0, SEEK_SET);
        m_ConsoleSize = 0;
    }
}

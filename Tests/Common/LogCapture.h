#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <string>
#include <vector>

// Records every message that reaches the log's script callback while alive, and
// optionally what the console printed. Restores the previous callback afterwards.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        int logType;
    };

    explicit LogCapture(bool captureConsole = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    size_t Count() const { return m_Entries.size(); }
    bool Contains(const std::string& fragment) const;
    size_t CountContaining(const std::string& fragment) const;
    std::string Console();
    void Clear();

private:
    static void Callback(const std::string& message, const std::string& stackTrace, int logType);
    std::vector<Entry> m_Entries;
    LogCapture* m_Previous;
    LogCallback m_PreviousCallback;
    FILE* m_Console;
    char* m_ConsoleBuffer;
    size_t m_ConsoleSize;
};

#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The application's user defaults: integers, floats and strings by key, kept in one
// file. Reads and writes act on memory; Synchronize writes the file atomically (a
// temporary file beside it, flushed to the disk, renamed over it), so the file on disk
// always holds either the earlier or the later whole set. A file that exists but does
// not load is renamed aside and reported, never overwritten.
class HostUserDefaults
{
public:
    enum ValueType : uint8_t
    {
        kInteger,
        kFloat,
        kString
    };
    struct Value
    {
        ValueType type = kInteger;
        int32_t integer = 0;
        float real = 0.0f;
        std::string text;
    };
    typedef std::map<std::string, Value> Dictionary;

    enum LoadStatus
    {
        kLoaded,     // the file was read
        kNoFile,     // nothing there yet: an empty set
        kDamaged,    // the file is not a whole set of values
        kUnreadable  // the file exists but could not be read
    };
    struct LoadReport
    {
        LoadStatus status = kNoFile;
        std::string reason;        // for kDamaged and kUnreadable
        std::string setAsidePath;  // where the file went; empty when it could not be moved
    };

    explicit HostUserDefaults(std::string path);
    HostUserDefaults(const HostUserDefaults&) = delete;
    HostUserDefaults& operator=(const HostUserDefaults&) = delete;

    const std::string& GetPath() const { return m_Path; }

    // Replaces the values in memory with those of the file. When the file is damaged or
    // unreadable the set starts empty and the file is renamed aside; when even that
    // fails, Synchronize refuses to write so the old file survives.
    LoadReport Load();
    // The report of the last Load, once: true when one was waiting.
    bool TakeLoadReport(LoadReport& report);

    void SetInteger(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool GetValue(const std::string& key, Value& value) const;
    // The value as a string: integers in decimal, floats in their shortest form that
    // reads back exactly, strings as they are. False when the key has no value.
    bool GetStringForm(const std::string& key, std::string& text) const;
    bool Remove(const std::string& key);
    std::vector<std::string> Keys() const;
    size_t Count() const;

    bool IsDirty() const;
    // Writes the set when it changed since the last load or write. False, with the
    // reason in error when given, when the file could not be replaced; the values stay
    // in memory and dirty, so a later call tries again.
    bool Synchronize(std::string* error = nullptr);

    // The file's contents for a set of values, and the reverse (false with the reason
    // when the bytes are not a whole set).
    static std::string Encode(const Dictionary& values);
    static bool Decode(const std::string& bytes, Dictionary& values, std::string& reason);
    static std::string StringForm(const Value& value);

    // Called at each stage of a write; a test ends its process there to play a crash.
    enum WriteStage
    {
        kTemporaryWritten,
        kTemporaryFlushed,
        kRenamed
    };
    typedef void (*WriteStageHook)(WriteStage stage);
    static void SetWriteStageHook(WriteStageHook hook);

private:
    // kLoaded with the whole file when it is a regular file with our header; else the
    // status and its reason.
    LoadStatus ReadRegularFile(std::string& bytes, std::string& reason) const;
    bool SetAside(LoadReport& report);

    std::string m_Path;
    Dictionary m_Values;
    bool m_Dirty = false;
    bool m_WriteBlocked = false;
    bool m_ReportPending = false;
    LoadReport m_LastReport;
    mutable std::mutex m_Mutex;
};

// The application's standard user defaults: "UserDefaults" in the documents folder,
// loaded on first use.
HostUserDefaults& HostStandardUserDefaults();
// Forgets the standard defaults without writing them; the next use loads the file
// anew from the current documents folder (a restart, for tests).
void HostResetStandardUserDefaults();

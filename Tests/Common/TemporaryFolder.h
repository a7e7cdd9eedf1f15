#pragma once
#include <string>

// A fresh folder under the system's temporary folder, removed with all it holds when
// the object goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Removes the folder, with all it holds, when the process exits normally: for folders that must
// outlive every test of the process (a script runtime's images were read from them). ctest runs
// each test in a process of its own, so a folder left behind is one per test.
void RemoveAtExit(const std::string& folder);

// Sets (or, with null, unsets) an environment variable and restores it afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_Name;
    std::string m_Old;
    bool m_HadOld;
};

// Whole-file helpers for tests.
bool ReadFileBytes(const std::string& path, std::string& bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);

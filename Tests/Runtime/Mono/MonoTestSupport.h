#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"

#include <string>

// What the test program's start of the runtime printed to the console.
const std::string& StartupConsole();

// The test assembly (TolvuTests) and the staged scripting API, loaded on first use.
MonoImage* TestImage();
MonoImage* EngineImage();
// Invokes a static method of TolvuTests.Probes; a thrown exception fails the test.
MonoObject* InvokeProbe(const char* method, int argCount, void** args);

template <class T>
T Unbox(MonoObject* boxed)
{
    return *static_cast<T*>(mono_object_unbox(boxed));
}

// A fresh folder with a Managed subfolder, made the current directory while alive.
class ScratchDataFolder
{
public:
    ScratchDataFolder();
    ~ScratchDataFolder();
    const std::string& Path() const { return m_Path; }
    // Copies an assembly (with its .mdb symbols when there are) into Managed/ under the given name.
    void AddAssembly(const std::string& source, const std::string& name) const;
    void WriteFile(const std::string& relativePath, const std::string& bytes) const;
    void Remove(const std::string& relativePath) const;

private:
    std::string m_Path;
    std::string m_PreviousDirectory;
};

std::string StagedManagedPath(const char* name);
std::string TestManagedPath(const char* name);

// A MonoManager made through the class factory and destroyed with the scope. It is not
// put into the manager context unless asked.
class ScopedMonoManager
{
public:
    explicit ScopedMonoManager(bool inContext = false);
    ~ScopedMonoManager();
    ScopedMonoManager(const ScopedMonoManager&) = delete;
    ScopedMonoManager& operator=(const ScopedMonoManager&) = delete;
    MonoManager* operator->() const { return m_Manager; }
    MonoManager& operator*() const { return *m_Manager; }
    MonoManager* Get() const { return m_Manager; }

private:
    MonoManager* m_Manager;
    bool m_InContext;
};

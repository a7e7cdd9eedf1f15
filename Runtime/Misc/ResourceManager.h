#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The objects of the project's resource folders by their lower-case path (context
// index 14); the scripts' resource loading searches it.
class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ResourceManager)
public:
    // Several objects may share a path; keys compare by bytes.
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // The collector marks the manager without following its resources.
    bool SkipsReferenceTraversal() const override { return true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Container, "m_Container");
    }

    // The entries stored under the path, compared in lower case.
    Range GetPathRange(const std::string& path) const;
    // Every entry in key order.
    const Container& GetAll() const { return m_Container; }

protected:
    ~ResourceManager() override;

private:
    Container m_Container;
};

ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerPtr();

// The objects of the engine's own resource file by class and file name, loaded on
// first request. Empty until InitializeResources, then never changed.
class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        SInt32 classID;
        SInt32 localID;
        SInt32 instanceID;
    };

    // Enters the whole table, each entry with its instance ID from the persistent manager.
    void InitializeResources();

    // Enters one object of the resource file; answers its instance ID.
    SInt32 RegisterResource(SInt32 localID, const char* name, const char* className);
    SInt32 RegisterShader(SInt32 localID, const char* name) { return RegisterResource(localID, name, "Shader"); }

    // The object of exactly this class and name, or null. A known entry whose object does
    // not load, or is not of the class, logs an error.
    Object* GetResource(int classID, const std::string& name);
    template<class T>
    T* GetResource(const std::string& name)
    {
        return static_cast<T*>(GetResource(T::GetClassIDStatic(), name));
    }

    const std::vector<Resource>& GetResources() const { return m_Resources; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }

private:
    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
};

BuiltinResourceManager& GetBuiltinResourceManager();

// The path other files name the built-in resource file by.
extern const char* const kBuiltinResourcePath;

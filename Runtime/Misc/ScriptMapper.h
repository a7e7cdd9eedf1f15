#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <map>
#include <string>

class Shader;
class IntShader;

// Objects by name: stored as one name per object, looked up by name through a lookup
// rebuilt after every read (several objects may share a name).
class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, SInt32> NameToObject;

    DECLARE_SERIALIZE(NameToObjectMap)

    // The last shader of that name that is not hidden (hide flags 1, 4 and 8 all set),
    // else the hidden one when it is the only one; null when none resolves.
    Shader* FindByName(const std::string& name) const;
    // Forgets the object; true when the lookup held it.
    bool Remove(SInt32 instanceID);

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

private:
    void RebuildNameLookup();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remapping functor sees every reference, but the stored table keeps its IDs.
        ObjectToName copy = m_ObjectToName;
        transfer.Transfer(copy, "m_ObjectToName");
    }
    else
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    }
    if constexpr (TransferFunction::IsReading())
        RebuildNameLookup();
}

// The global name table of the shaders shipped with the build (context index 4).
// Shader names that changed over the engine's history are translated, so that data
// naming a shader by its old name find the current one.
class ScriptMapper : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ScriptMapper)
public:
    ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode);

    // The collector marks the mapper without following its shaders.
    bool SkipsReferenceTraversal() const override { return true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Shaders, "m_Shaders");
    }

    // The shader of that name, else the one of its current name when it is an old one.
    Shader* FindShader(const std::string& name) const;
    // Called as a shader is destroyed; true when the table held it.
    bool RemoveShader(Shader& shader);

    const NameToObjectMap& GetShaders() const { return m_Shaders; }

protected:
    ~ScriptMapper() override;

private:
    NameToObjectMap m_Shaders;
};

// The old shader names and the names they have now, searched in order.
struct LegacyShaderName
{
    const char* oldName;
    const char* currentName;
};
extern const LegacyShaderName kLegacyShaderNames[36];

// The parsed form of the shader of that name, parsing it now when its parse is pending;
// null when no shader has the name. outShaderID (when given) receives the shader's
// instance ID, or 0.
IntShader* FindParsedShaderByName(const std::string& name, SInt32* outShaderID = nullptr);

ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperPtr();

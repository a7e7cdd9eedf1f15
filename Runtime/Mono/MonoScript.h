#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <string>

// The asset that names one managed script class by class name, namespace and assembly,
// and holds the class once it is resolved.
class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
public:
    // What the class defined in the script is.
    enum ScriptType
    {
        kScriptTypeNotInitialized = -1,
        kScriptTypeMonoBehaviourDerived = 0,
        kScriptTypeScriptableObjectDerived = 1,
        kScriptTypeNothingDerived = 2,
        kScriptTypeClassNameDoesNotMatchFileName = 4,
        kScriptTypeClassIsAbstract = 5
    };

    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode);

    const std::string& GetScriptClassName() const override { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    void SetClassIdentity(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);

    int GetScriptType() const { return m_ScriptType; }
    void SetScriptType(int scriptType) { m_ScriptType = scriptType; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetEditorScript(bool editorScript) { m_IsEditorScript = editorScript; }

    // The resolved class; null until resolved or when it was not found.
    MonoClass* GetClass() const { return m_Class; }
    void SetClass(MonoClass* klass) { m_Class = klass; }

private:
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    MonoClass* m_Class;
    int m_ScriptType;
    bool m_IsEditorScript;
};

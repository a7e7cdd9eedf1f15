#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    // What the game object utilities read of a script component; the script instance and
    // its life cycle belong to the script runtime bridge.
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Stores the script reference.
    void SetScript(const PPtr<MonoScript>& script) { m_Script = script; }
    // The script's managed class; null without a script or when the script has none.
    MonoClass* GetClass() const;
    // The managed script instance; null when there is none.
    MonoObject* GetInstance() const { return GetCachedScriptObject(); }
    // Set while the behaviour's destruction runs.
    bool IsDestroying() const { return m_IsDestroying; }
    void SetIsDestroying(bool destroying) { m_IsDestroying = destroying; }

private:
    PPtr<MonoScript> m_Script;
    bool m_IsDestroying;
};

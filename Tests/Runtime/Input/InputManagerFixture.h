#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ObjectTestUtility.h"

// An input manager made by the class factory and entered in the manager context, as
// start-up does; destroyed (which clears its context entry) at the end of the scope.
class ScopedInputManager
{
public:
    ScopedInputManager()
    {
        RegisterEngineClasses();
        m_Manager = NewObject<InputManager>();
        GetGlobalManagerTable().m_Managers[kInputManagerIndex] = m_Manager;
    }
    ~ScopedInputManager() { DestroySingleObject(m_Manager); }
    ScopedInputManager(const ScopedInputManager&) = delete;
    ScopedInputManager& operator=(const ScopedInputManager&) = delete;

    InputManager& operator*() const { return *m_Manager; }
    InputManager* operator->() const { return m_Manager; }

private:
    InputManager* m_Manager;
};

#pragma once
// What the GUI scripting tests share: the runtime with the scripting API and GUITests.dll
// loaded as the script assembly.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MonoScript;

// Calls TolvuGUITests.Probes.<method>; the exception it threw goes to *exception when given
// and otherwise fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception = nullptr);
MonoScript* GUITestScript(const char* className);

// The probes' log, one entry a line, emptied.
std::vector<std::string> TakeProbeLog();

// Calls TolvuGUITests.<className>.<method>; an exception fails the test.
MonoObject* CallProbeClass(const char* className, const char* method, int argCount = 0, void** args = nullptr);

// A test with the GUI manager installed and the probes' GUI state reset before and after; it
// can add one behaviour of a test script on a fresh game object, destroyed at the end.
class GUIBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The behaviour's managed instance, or null (with a failure) when it cannot be added.
    MonoObject* AddBehaviour(const char* objectName, const char* scriptClass);
    static std::vector<std::string> Log() { return TakeProbeLog(); }

    int m_GameObject = 0;
};

#pragma once
// What the game behaviour tests share: the runtime with the game's script assembly loaded and
// the case tables of GameTests.dll.
#include "Runtime/Mono/MonoIncludes.h"

// Runs TolvuGameTests.<className>.<method>(), which answers its report: "N passed, N failed"
// and a line per failing case. A thrown exception fails the test.
MonoObject* RunCaseTable(const char* className, const char* method);

#pragma once
// What the tween library tests share: the runtime with the game's script assembly loaded and
// the case tables of TweenTests.dll.
#include "Runtime/Mono/MonoIncludes.h"

// Runs TolvuTweenTests.<className>.<method>(), which answers its report: "N passed, N failed"
// and a line per failing case. A thrown exception fails the test.
MonoObject* RunCaseTable(const char* className, const char* method);

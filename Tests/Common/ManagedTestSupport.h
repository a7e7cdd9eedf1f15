#pragma once
#include "Runtime/Mono/MonoIncludes.h"

#include <string>

// Shared by the test programs that host the script runtime.

// Loads the staged scripting API (from managedFolder) into a fresh script manager at the
// manager context, from a temporary data folder named after tag: the manager reads its
// assemblies relative to the current folder.
bool LoadScriptingAPI(const std::string& managedFolder, const char* tag);

// A managed string's text; "<null>" for null.
std::string ManagedText(MonoObject* string);
// "System.NullReferenceException"; empty for null.
std::string ExceptionClassName(MonoObject* exception);
// The exception's Message; empty for null.
std::string ExceptionMessage(MonoObject* exception);

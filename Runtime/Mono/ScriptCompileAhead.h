#pragma once
#include <cstddef>

typedef struct _MonoImage MonoImage;
typedef struct _MonoMethod MonoMethod;

// Compiling the scripts' methods at start-up rather than at their first call, as an
// ahead-of-time build would have them, so that play meets no compiler pause and none of the
// objects the compiler makes (string literals, for one). A method is compiled ahead only
// when doing so runs no static initializer before its time: its class has none, and it
// reads or writes no static field of another class that has one (the compiler runs such a
// class's initializer as it compiles the access). Generic, abstract and runtime-provided
// methods are left to the first call.
bool CanCompileMethodAhead(MonoMethod* method);
// Compiles every method of the image that can be compiled ahead; answers how many.
size_t CompileImageAhead(MonoImage* image);
// The script assemblies of the loaded script manager (not the engine's).
size_t CompileScriptAssembliesAhead();

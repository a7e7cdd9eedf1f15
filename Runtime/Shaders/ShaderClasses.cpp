#include "Runtime/Shaders/ShaderClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_Material();
int RegisterClass_Shader();
int RegisterClass_ScriptMapper();
int RegisterClass_CGProgram();

void RegisterShaderClasses()
{
    RegisterClass_Material();
    RegisterClass_Shader();
    RegisterClass_ScriptMapper();
    RegisterClass_CGProgram();
}

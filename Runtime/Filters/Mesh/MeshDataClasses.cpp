#include "Runtime/Filters/Mesh/MeshDataClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_Mesh();

void RegisterMeshDataClasses()
{
    RegisterClass_Mesh();
}

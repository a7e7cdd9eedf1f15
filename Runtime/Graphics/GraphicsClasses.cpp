/*
 * Calls seven class registration functions in a fixed order; they are declared here by hand, so a
 * class added to the list needs both a declaration and a call.
 */
#include "Runtime/Graphics/GraphicsClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_Texture();
int RegisterClass_Texture2D();
int RegisterClass_QualitySettings();
int RegisterClass_RenderTexture();
int RegisterClass_Cubemap();
int RegisterClass_Texture3D();
int RegisterClass_LightmapSettings();

void RegisterGraphicsClasses()
{
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_QualitySettings();
    RegisterClass_RenderTexture();
    RegisterClass_Cubemap();
    RegisterClass_Texture3D();
    RegisterClass_LightmapSettings();
}

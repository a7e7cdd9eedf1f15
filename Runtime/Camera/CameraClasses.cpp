/*
 * Enters the camera library's classes into the class registry by calling one registration function
 * for each. The functions are declared here by hand instead of through their classes' headers, so
 * a new class needs both a declaration and a call in this file, and the int each one returns is
 * ignored.
 */
#include "Runtime/Camera/CameraClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_Camera();
int RegisterClass_Renderer();
int RegisterClass_Scene();
int RegisterClass_Skybox();
int RegisterClass_RenderLayer();
int RegisterClass_Light();
int RegisterClass_Projector();
int RegisterClass_Flare();
int RegisterClass_Halo();
int RegisterClass_LensFlare();
int RegisterClass_FlareLayer();
int RegisterClass_HaloLayer();
int RegisterClass_HaloManager();
int RegisterClass_RenderSettings();
int RegisterClass_OcclusionArea();
int RegisterClass_RenderManager();

void RegisterCameraClasses()
{
    RegisterClass_Camera();
    RegisterClass_Renderer();
    RegisterClass_Scene();
    RegisterClass_Skybox();
    RegisterClass_RenderLayer();
    RegisterClass_Light();
    RegisterClass_Projector();
    RegisterClass_Flare();
    RegisterClass_Halo();
    RegisterClass_LensFlare();
    RegisterClass_FlareLayer();
    RegisterClass_HaloLayer();
    RegisterClass_HaloManager();
    RegisterClass_RenderSettings();
    RegisterClass_OcclusionArea();
    RegisterClass_RenderManager();
}

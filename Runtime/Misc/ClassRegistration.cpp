#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/Dynamics/PhysicsClasses.h"
#include "Runtime/Filters/MeshClasses.h"
#include "Runtime/GUI/GUIClasses.h"
#include "Runtime/Network/NetworkClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_Pipeline();
int RegisterClass_ResourceManager();
int RegisterClass_PreloadData();
int RegisterClass_AssetBundle();
int RegisterClass_PlayerSettings();

// The registry is the same in any order. The mesh components stand on the cameras and
// physics, both on the Mesh asset, shaders, graphics, script runtime, platform and core;
// the GUI's screen elements on the mesh components (fonts); the other subsystems on the
// script runtime.
void ClassRegistrationList()
{
    RegisterGUIFloorClasses();
    RegisterAnimationClasses();
    RegisterAudioClasses();
    RegisterNetworkClasses();
    RegisterClass_Pipeline();
    RegisterClass_ResourceManager();
    RegisterClass_PreloadData();
    RegisterClass_AssetBundle();
    RegisterClass_PlayerSettings();
}

void RegisterAllClasses()
{
    ClassRegistrationList();
}

#include "Runtime/Animation/AnimationClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_AnimationManager();
int RegisterClass_Animation();
int RegisterClass_AnimationClip();

void RegisterAnimationClasses()
{
    RegisterClass_AnimationManager();
    RegisterClass_Animation();
    RegisterClass_AnimationClip();
}

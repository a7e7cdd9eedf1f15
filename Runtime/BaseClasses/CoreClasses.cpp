/*
 * Enters the core classes into the registry through registration functions declared here by hand,
 * so the list needs none of the class headers.
 */
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/BaseObject.h"

// One registration function per class, defined beside the class.
int RegisterClass_GameObject();
int RegisterClass_Component();
int RegisterClass_LevelGameManager();
int RegisterClass_Transform();
int RegisterClass_GlobalGameManager();
int RegisterClass_Behaviour();
int RegisterClass_GameManager();
int RegisterClass_EditorExtension();
int RegisterClass_TextAsset();
int RegisterClass_NotificationManager();
int RegisterClass_TagManager();
int RegisterClass_DelayedCallManager();
int RegisterClass_NamedObject();
int RegisterClass_BuildSettings();

void RegisterCoreClasses()
{
    // Comes first because the registrations below rely on the matrix it sizes.
    Object::SetMaxClassID(kMaxClassIDOfRegistrationList);
    // The order is not base first: LevelGameManager is entered before its base GameManager, so a
    // registration cannot count on its base being there.
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_LevelGameManager();
    RegisterClass_Transform();
    RegisterClass_GlobalGameManager();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_EditorExtension();
    RegisterClass_TextAsset();
    RegisterClass_NotificationManager();
    RegisterClass_TagManager();
    RegisterClass_DelayedCallManager();
    RegisterClass_NamedObject();
    RegisterClass_BuildSettings();
}

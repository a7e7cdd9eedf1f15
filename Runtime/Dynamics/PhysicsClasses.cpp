/*
 * Enters the physics classes into the class registry by calling their registration functions one
 * after another. The functions are declared here by hand, so a new class needs both a declaration
 * and a call: with the declaration alone the program still builds, but the class is not registered
 * by this function.
 */
#include "Runtime/Dynamics/PhysicsClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_Rigidbody();
int RegisterClass_PhysicsManager();
int RegisterClass_Collider();
int RegisterClass_Joint();
int RegisterClass_HingeJoint();
int RegisterClass_MeshCollider();
int RegisterClass_BoxCollider();
int RegisterClass_ConstantForce();
int RegisterClass_PhysicMaterial();
int RegisterClass_SphereCollider();
int RegisterClass_CapsuleCollider();
int RegisterClass_FixedJoint();
int RegisterClass_RaycastCollider();
int RegisterClass_CharacterController();
int RegisterClass_CharacterJoint();
int RegisterClass_SpringJoint();
int RegisterClass_WheelCollider();
int RegisterClass_ConfigurableJoint();

void RegisterPhysicsClasses()
{
    // Collider is registered ahead of MeshCollider, which derives from it. The returned numbers
    // are not used.
    RegisterClass_Rigidbody();
    RegisterClass_PhysicsManager();
    RegisterClass_Collider();
    RegisterClass_Joint();
    RegisterClass_HingeJoint();
    RegisterClass_MeshCollider();
    RegisterClass_BoxCollider();
    RegisterClass_ConstantForce();
    RegisterClass_PhysicMaterial();
    RegisterClass_SphereCollider();
    RegisterClass_CapsuleCollider();
    RegisterClass_FixedJoint();
    RegisterClass_RaycastCollider();
    RegisterClass_CharacterController();
    RegisterClass_CharacterJoint();
    RegisterClass_SpringJoint();
    RegisterClass_WheelCollider();
    RegisterClass_ConfigurableJoint();
}

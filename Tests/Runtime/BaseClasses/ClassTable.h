/*
 * Supplies the expected class hierarchy as plain data, together with the registration functions
 * that produce the real one. Tests walk kClassTable to predict what the registry should answer,
 * and call kRegisterClassFunctions in an order of their own to fill it. The two lists are kept by
 * hand and must agree: 110 rows stand against 109 functions, because Object has no function here
 * and enters the registry as the base of the others. A new class needs a row, a declaration and an
 * array entry, and the count in the registry test has to follow.
 */
#pragma once
// The class table as the stored files know it, written out independently of the
// registration code so that the two are held against each other.

struct ClassTableRow
{
    // Must be unique, since a search by ID stops at the first match.
    int classID;
    // Compared exactly, including case, with the name the registry gives for the ID.
    const char* name;
    // Refers to another row by its ID, and that row may stand further down. Following this column
    // from any row ends at Object, as a cycle would make the walk endless.
    int baseClassID;  // -1: none
    // True means that creation by this ID is expected to give null and to use no instance ID.
    bool isAbstract;
};

// A const array at namespace scope has internal linkage, so several source files can include this
// header without clashing. Gaps in the IDs are deliberate test material: 7 has no row and serves
// as an unregistered ID.
const ClassTableRow kClassTable[] = {
    {0, "Object", -1, true},
    {1, "GameObject", 18, false},
    {2, "Component", 18, false},
    {3, "LevelGameManager", 9, true},
    {4, "Transform", 2, false},
    {5, "TimeManager", 6, false},
    {6, "GlobalGameManager", 9, true},
    {8, "Behaviour", 2, true},
    {9, "GameManager", 0, true},
    {11, "AudioManager", 6, false},
    {12, "ParticleAnimator", 2, false},
    {13, "InputManager", 6, false},
    {15, "EllipsoidParticleEmitter", 88, false},
    {16, "Filter", 2, true},
    {17, "Pipeline", 2, false},
    {18, "EditorExtension", 0, false},
    {20, "Camera", 8, false},
    {21, "Material", 130, false},
    {23, "MeshRenderer", 25, false},
    {25, "Renderer", 2, true},
    {26, "ParticleRenderer", 25, false},
    {27, "Texture", 130, true},
    {28, "Texture2D", 27, false},
    {29, "Scene", 3, false},
    {30, "RenderManager", 6, false},
    {33, "MeshFilter", 2, false},
    {43, "Mesh", 130, false},
    {45, "Skybox", 8, false},
    {47, "QualitySettings", 6, false},
    {48, "Shader", 49, false},
    {49, "TextAsset", 130, false},
    {52, "NotificationManager", 6, false},
    {54, "Rigidbody", 2, false},
    {55, "PhysicsManager", 6, false},
    {56, "Collider", 2, true},
    {57, "Joint", 2, true},
    {59, "HingeJoint", 57, false},
    {64, "MeshCollider", 56, false},
    {65, "BoxCollider", 56, false},
    {67, "RenderLayer", 8, true},
    {71, "AnimationManager", 6, false},
    {74, "AnimationClip", 130, false},
    {75, "ConstantForce", 8, false},
    {76, "WorldParticleCollider", 2, false},
    {78, "TagManager", 6, false},
    {81, "AudioListener", 180, false},
    {82, "AudioSource", 180, false},
    {83, "AudioClip", 130, false},
    {84, "RenderTexture", 27, false},
    {87, "MeshParticleEmitter", 88, false},
    {88, "ParticleEmitter", 2, true},
    {89, "Cubemap", 28, false},
    {92, "GUILayer", 67, false},
    {94, "ScriptMapper", 6, false},
    {96, "TrailRenderer", 25, false},
    {98, "DelayedCallManager", 6, false},
    {102, "TextMesh", 2, false},
    {104, "RenderSettings", 3, false},
    {108, "Light", 8, false},
    {109, "CGProgram", 49, false},
    {111, "Animation", 8, false},
    {114, "MonoBehaviour", 8, false},
    {115, "MonoScript", 49, false},
    {116, "MonoManager", 6, false},
    {117, "Texture3D", 28, false},
    {119, "Projector", 8, false},
    {120, "LineRenderer", 25, false},
    {121, "Flare", 130, false},
    {122, "Halo", 8, false},
    {123, "LensFlare", 8, false},
    {124, "FlareLayer", 67, false},
    {125, "HaloLayer", 67, false},
    {127, "HaloManager", 3, false},
    {128, "Font", 130, false},
    {129, "PlayerSettings", 6, false},
    {130, "NamedObject", 18, true},
    {131, "GUITexture", 133, false},
    {132, "GUIText", 133, false},
    {133, "GUIElement", 8, true},
    {134, "PhysicMaterial", 130, false},
    {135, "SphereCollider", 56, false},
    {136, "CapsuleCollider", 56, false},
    {137, "SkinnedMeshRenderer", 25, false},
    {138, "FixedJoint", 57, false},
    {140, "RaycastCollider", 56, false},
    {141, "BuildSettings", 6, false},
    {142, "AssetBundle", 130, false},
    {143, "CharacterController", 56, false},
    {144, "CharacterJoint", 57, false},
    {145, "SpringJoint", 57, false},
    {146, "WheelCollider", 56, false},
    {147, "ResourceManager", 6, false},
    {148, "NetworkView", 8, false},
    {149, "NetworkManager", 6, false},
    {150, "PreloadData", 130, false},
    {153, "ConfigurableJoint", 57, false},
    {155, "MasterServerInterface", 6, false},
    {157, "LightmapSettings", 3, false},
    {164, "AudioReverbFilter", 181, false},
    {165, "AudioHighPassFilter", 181, false},
    {166, "AudioChorusFilter", 181, false},
    {167, "AudioReverbZone", 8, false},
    {168, "AudioEchoFilter", 181, false},
    {169, "AudioLowPassFilter", 181, false},
    {170, "AudioDistortionFilter", 181, false},
    {180, "AudioBehaviour", 8, true},
    {181, "AudioFilter", 8, true},
    {182, "WindZone", 8, false},
    {192, "OcclusionArea", 2, false},
    {193, "Tree", 2, false},
};

// GameObject derives from EditorExtension (18), which comes later in the list. Even a run in
// ascending order therefore relies on each class registering its missing bases itself.
int RegisterClass_GameObject();
int RegisterClass_Component();
// Its concrete classes are Scene, RenderSettings, HaloManager and LightmapSettings.
int RegisterClass_LevelGameManager();
int RegisterClass_Transform();
int RegisterClass_TimeManager();
// TimeManager (5) derives from this class and is listed before it, so it is normally registered
// through TimeManager when the list runs forwards.
int RegisterClass_GlobalGameManager();
int RegisterClass_Behaviour();
// Derives directly from Object, so no manager counts as an EditorExtension or a Component.
int RegisterClass_GameManager();
int RegisterClass_AudioManager();
int RegisterClass_ParticleAnimator();
int RegisterClass_InputManager();
// Its base ParticleEmitter (88) follows far below, and MeshParticleEmitter (87) comes before that
// base as well.
int RegisterClass_EllipsoidParticleEmitter();
int RegisterClass_Filter();
int RegisterClass_Pipeline();
// The branching point under Object for GameObject, Component and NamedObject. It is concrete,
// unlike Object above it.
int RegisterClass_EditorExtension();
int RegisterClass_Camera();
// Derives from NamedObject (130), so the first asset class in the list already pulls that base in
// long before its own entry.
int RegisterClass_Material();
int RegisterClass_MeshRenderer();
// Derives from Component and not from Behaviour, so asking whether a renderer derives from 8 must
// give false.
int RegisterClass_Renderer();
int RegisterClass_ParticleRenderer();
int RegisterClass_Texture();
int RegisterClass_Texture2D();
// The chain is 29, 3, 9, 0. It passes neither Component nor EditorExtension.
int RegisterClass_Scene();
int RegisterClass_RenderManager();
int RegisterClass_MeshFilter();
int RegisterClass_Mesh();
int RegisterClass_Skybox();
int RegisterClass_QualitySettings();
// Derives from TextAsset (49), as CGProgram and MonoScript do, so a search for classes derived
// from TextAsset has to find all three.
int RegisterClass_Shader();
int RegisterClass_TextAsset();
int RegisterClass_NotificationManager();
int RegisterClass_Rigidbody();
int RegisterClass_PhysicsManager();
// A direct child of Component like Renderer and Joint. The classes derived from it have higher
// IDs, so a backward run reaches them first and registers this one through them.
int RegisterClass_Collider();
int RegisterClass_Joint();
int RegisterClass_HingeJoint();
int RegisterClass_MeshCollider();
int RegisterClass_BoxCollider();
// The layer classes GUILayer, FlareLayer and HaloLayer hang below this one and reach Component
// through Behaviour: 92, 67, 8, 2, 18, 0.
int RegisterClass_RenderLayer();
int RegisterClass_AnimationManager();
int RegisterClass_AnimationClip();
int RegisterClass_ConstantForce();
int RegisterClass_WorldParticleCollider();
int RegisterClass_TagManager();
// Derives from AudioBehaviour (180), which stands near the end. In a backward run the base is
// therefore registered before this class.
int RegisterClass_AudioListener();
int RegisterClass_AudioSource();
// An asset under NamedObject and not an AudioBehaviour, unlike the two audio classes before it.
int RegisterClass_AudioClip();
int RegisterClass_RenderTexture();
int RegisterClass_MeshParticleEmitter();
int RegisterClass_ParticleEmitter();
// Derives from Texture2D, as Texture3D does, and not directly from Texture: 89, 28, 27, 130, 18,
// 0. Both must therefore answer true for 28 as well as for 27.
int RegisterClass_Cubemap();
int RegisterClass_GUILayer();
int RegisterClass_ScriptMapper();
int RegisterClass_TrailRenderer();
int RegisterClass_DelayedCallManager();
int RegisterClass_TextMesh();
int RegisterClass_RenderSettings();
int RegisterClass_Light();
int RegisterClass_CGProgram();
int RegisterClass_Animation();
int RegisterClass_MonoBehaviour();
int RegisterClass_MonoScript();
int RegisterClass_MonoManager();
int RegisterClass_Texture3D();
int RegisterClass_Projector();
int RegisterClass_LineRenderer();
int RegisterClass_Flare();
int RegisterClass_Halo();
int RegisterClass_LensFlare();
int RegisterClass_FlareLayer();
int RegisterClass_HaloLayer();
int RegisterClass_HaloManager();
int RegisterClass_Font();
int RegisterClass_PlayerSettings();
// Abstract, with most of its derived classes split around it: Mesh (43) comes earlier and
// AssetBundle (142) later, so neither direction of the list puts this base before all of them.
int RegisterClass_NamedObject();
int RegisterClass_GUITexture();
int RegisterClass_GUIText();
// Its two derived classes, GUITexture (131) and GUIText (132), come directly before it.
int RegisterClass_GUIElement();
int RegisterClass_PhysicMaterial();
int RegisterClass_SphereCollider();
int RegisterClass_CapsuleCollider();
int RegisterClass_SkinnedMeshRenderer();
int RegisterClass_FixedJoint();
int RegisterClass_RaycastCollider();
int RegisterClass_BuildSettings();
int RegisterClass_AssetBundle();
int RegisterClass_CharacterController();
int RegisterClass_CharacterJoint();
int RegisterClass_SpringJoint();
int RegisterClass_WheelCollider();
int RegisterClass_ResourceManager();
int RegisterClass_NetworkView();
int RegisterClass_NetworkManager();
int RegisterClass_PreloadData();
int RegisterClass_ConfigurableJoint();
int RegisterClass_MasterServerInterface();
int RegisterClass_LightmapSettings();
int RegisterClass_AudioReverbFilter();
int RegisterClass_AudioHighPassFilter();
int RegisterClass_AudioChorusFilter();
// Derives from Behaviour itself, while the audio filters around it derive from AudioFilter (181).
int RegisterClass_AudioReverbZone();
int RegisterClass_AudioEchoFilter();
int RegisterClass_AudioLowPassFilter();
int RegisterClass_AudioDistortionFilter();
int RegisterClass_AudioBehaviour();
int RegisterClass_AudioFilter();
int RegisterClass_WindZone();
int RegisterClass_OcclusionArea();
// The highest ID, 193. It lies below the side of 200 that the tests expect for the derivation
// matrix; a class with an ID of 200 or more would need a larger side.
int RegisterClass_Tree();

// Names the function type and not a pointer to it, which is why the array below adds the asterisk.
// The array takes each function's address, so a function without a definition shows up as a link
// error where the array is used. The tests ignore the int result.
typedef int RegisterClassFunction();
// Every class's registration function, in ascending class-ID order.
RegisterClassFunction* const kRegisterClassFunctions[] = {
    &RegisterClass_GameObject,
    &RegisterClass_Component,
    &RegisterClass_LevelGameManager,
    &RegisterClass_Transform,
    &RegisterClass_TimeManager,
    &RegisterClass_GlobalGameManager,
    &RegisterClass_Behaviour,
    &RegisterClass_GameManager,
    &RegisterClass_AudioManager,
    &RegisterClass_ParticleAnimator,
    &RegisterClass_InputManager,
    &RegisterClass_EllipsoidParticleEmitter,
    &RegisterClass_Filter,
    &RegisterClass_Pipeline,
    &RegisterClass_EditorExtension,
    &RegisterClass_Camera,
    &RegisterClass_Material,
    &RegisterClass_MeshRenderer,
    &RegisterClass_Renderer,
    &RegisterClass_ParticleRenderer,
    &RegisterClass_Texture,
    &RegisterClass_Texture2D,
    &RegisterClass_Scene,
    &RegisterClass_RenderManager,
    &RegisterClass_MeshFilter,
    &RegisterClass_Mesh,
    &RegisterClass_Skybox,
    &RegisterClass_QualitySettings,
    &RegisterClass_Shader,
    &RegisterClass_TextAsset,
    &RegisterClass_NotificationManager,
    &RegisterClass_Rigidbody,
    &RegisterClass_PhysicsManager,
    &RegisterClass_Collider,
    &RegisterClass_Joint,
    &RegisterClass_HingeJoint,
    &RegisterClass_MeshCollider,
    &RegisterClass_BoxCollider,
    &RegisterClass_RenderLayer,
    &RegisterClass_AnimationManager,
    &RegisterClass_AnimationClip,
    &RegisterClass_ConstantForce,
    &RegisterClass_WorldParticleCollider,
    &RegisterClass_TagManager,
    &RegisterClass_AudioListener,
    &RegisterClass_AudioSource,
    &RegisterClass_AudioClip,
    &RegisterClass_RenderTexture,
    &RegisterClass_MeshParticleEmitter,
    &RegisterClass_ParticleEmitter,
    &RegisterClass_Cubemap,
    &RegisterClass_GUILayer,
    &RegisterClass_ScriptMapper,
    &RegisterClass_TrailRenderer,
    &RegisterClass_DelayedCallManager,
    &RegisterClass_TextMesh,
    &RegisterClass_RenderSettings,
    &RegisterClass_Light,
    &RegisterClass_CGProgram,
    &RegisterClass_Animation,
    &RegisterClass_MonoBehaviour,
    &RegisterClass_MonoScript,
    &RegisterClass_MonoManager,
    &RegisterClass_Texture3D,
    &RegisterClass_Projector,
    &RegisterClass_LineRenderer,
    &RegisterClass_Flare,
    &RegisterClass_Halo,
    &RegisterClass_LensFlare,
    &RegisterClass_FlareLayer,
    &RegisterClass_HaloLayer,
    &RegisterClass_HaloManager,
    &RegisterClass_Font,
    &RegisterClass_PlayerSettings,
    &RegisterClass_NamedObject,
    &RegisterClass_GUITexture,
    &RegisterClass_GUIText,
    &RegisterClass_GUIElement,
    &RegisterClass_PhysicMaterial,
    &RegisterClass_SphereCollider,
    &RegisterClass_CapsuleCollider,
    &RegisterClass_SkinnedMeshRenderer,
    &RegisterClass_FixedJoint,
    &RegisterClass_RaycastCollider,
    &RegisterClass_BuildSettings,
    &RegisterClass_AssetBundle,
    &RegisterClass_CharacterController,
    &RegisterClass_CharacterJoint,
    &RegisterClass_SpringJoint,
    &RegisterClass_WheelCollider,
    &RegisterClass_ResourceManager,
    &RegisterClass_NetworkView,
    &RegisterClass_NetworkManager,
    &RegisterClass_PreloadData,
    &RegisterClass_ConfigurableJoint,
    &RegisterClass_MasterServerInterface,
    &RegisterClass_LightmapSettings,
    &RegisterClass_AudioReverbFilter,
    &RegisterClass_AudioHighPassFilter,
    &RegisterClass_AudioChorusFilter,
    &RegisterClass_AudioReverbZone,
    &RegisterClass_AudioEchoFilter,
    &RegisterClass_AudioLowPassFilter,
    &RegisterClass_AudioDistortionFilter,
    &RegisterClass_AudioBehaviour,
    &RegisterClass_AudioFilter,
    &RegisterClass_WindZone,
    &RegisterClass_OcclusionArea,
    &RegisterClass_Tree,
};

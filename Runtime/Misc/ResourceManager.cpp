/*
 * Finds resources by name in two ways. ResourceManager looks up a lower-cased path in its
 * container and returns the range of matches. BuiltinResourceManager keeps a table of name, class,
 * local ID and instance ID for one fixed resource file; GetResource searches it by name and class
 * and then loads the object through its instance ID. InitializeResources must run before the first
 * GetResource, since it fills the table and sorts it for the binary search.
 */
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

// Becomes part of each built-in instance ID lookup, so the persistent manager must know the file
// by exactly this path.
const char* const kBuiltinResourcePath = "Library/tolvu default resources";

// --- ResourceManager ---------------------------------------------------------------------------

ResourceManager::ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

ResourceManager::~ResourceManager() = default;

// The query is lower-cased but the stored keys are not touched, so an entry is found only if its
// key is already lower case: "Textures/Sky" looks for "textures/sky". Several entries may share a
// path; an unknown path gives an empty range, with first equal to second.
ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    return m_Container.equal_range(ToLower(path));
}

ResourceManager& GetResourceManager() { return GetManagerFromContext<ResourceManager>(kResourceManagerIndex); }
ResourceManager* GetResourceManagerPtr() { return GetManagerPtrFromContext<ResourceManager>(kResourceManagerIndex); }

IMPLEMENT_CLASS(ResourceManager)
IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

// --- BuiltinResourceManager --------------------------------------------------------------------

namespace
{
// By name (bytes), then class ID.
bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    // Names are compared by content, not by pointer, and by byte: "GameSkin/button on.png" sorts
    // before "GameSkin/button.png" because a space is less than a dot. The sort and the search
    // must both use this order, or lower_bound would miss entries.
    const int order = std::strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.classID < b.classID;
}
}

void BuiltinResourceManager::InitializeResources()
{
    // Cleared first, so a second call rebuilds the table instead of doubling it.
    m_Resources.clear();
    // Set before the first registration, which uses the path to obtain its instance ID.
    m_ResourcePath = kBuiltinResourcePath;

    // The first argument is the object's local ID inside the resource file. It has to match that
    // file, so entries must not be renumbered to close gaps such as 17 to 19 or 204.
    RegisterShader(1, "Normal-DiffuseFast.shader");
    RegisterShader(2, "Normal-Bumped.shader");
    RegisterShader(3, "Normal-Glossy.shader");
    RegisterShader(4, "Normal-BumpSpec.shader");
    RegisterShader(5, "Normal-DiffuseDetail.shader");
    RegisterShader(6, "Normal-VertexLit.shader");
    RegisterShader(7, "Normal-Diffuse.shader");
    RegisterShader(8, "Normal-Parallax.shader");
    RegisterShader(9, "Normal-ParallaxSpec.shader");
    RegisterShader(10, "Illumin-Diffuse.shader");
    RegisterShader(11, "Illumin-Bumped.shader");
    RegisterShader(12, "Illumin-Glossy.shader");
    RegisterShader(13, "Illumin-BumpSpec.shader");
    RegisterShader(14, "Illumin-VertexLit.shader");
    RegisterShader(15, "Illumin-Parallax.shader");
    RegisterShader(16, "Illumin-ParallaxSpec.shader");
    RegisterShader(20, "Reflect-Diffuse.shader");
    RegisterShader(21, "Reflect-Bumped.shader");
    RegisterShader(22, "Reflect-Glossy.shader");
    RegisterShader(23, "Reflect-BumpSpec.shader");
    RegisterShader(24, "Reflect-VertexLit.shader");
    RegisterShader(25, "Reflect-BumpNolight.shader");
    RegisterShader(26, "Reflect-BumpVertexLit.shader");
    RegisterShader(27, "Reflect-Parallax.shader");
    RegisterShader(28, "Reflect-ParallaxSpec.shader");
    RegisterShader(30, "Alpha-Diffuse.shader");
    RegisterShader(31, "Alpha-Bumped.shader");
    RegisterShader(32, "Alpha-Glossy.shader");
    RegisterShader(33, "Alpha-BumpSpec.shader");
    RegisterShader(34, "Alpha-VertexLit.shader");
    RegisterShader(35, "Alpha-Parallax.shader");
    RegisterShader(36, "Alpha-ParallaxSpec.shader");
    RegisterShader(50, "AlphaTest-VertexLit.shader");
    RegisterShader(51, "AlphaTest-Diffuse.shader");
    RegisterShader(52, "AlphaTest-Bumped.shader");
    RegisterShader(53, "AlphaTest-Glossy.shader");
    RegisterShader(54, "AlphaTest-BumpSpec.shader");
    RegisterShader(60, "Shadow-ScreenBlur.shader");
    RegisterShader(61, "Camera-DepthTexture.shader");
    RegisterShader(62, "Camera-DepthNormalTexture.shader");
    RegisterShader(63, "Internal-PrePassLighting.shader");
    RegisterShader(64, "Internal-PrePassCollectShadows.shader");
    RegisterShader(65, "Internal-CombineDepthNormals.shader");
    RegisterShader(66, "Internal-BlitCopy.shader");
    RegisterShader(100, "Decal.shader");
    RegisterShader(101, "Flare.shader");
    RegisterShader(102, "Internal-Flare.shader");
    RegisterShader(103, "skybox cubed.shader");
    RegisterShader(104, "skybox.shader");
    RegisterShader(105, "Internal-Halo.shader");
    RegisterShader(200, "Particle Add.shader");
    RegisterShader(201, "Particle AddMultiply.shader");
    RegisterShader(202, "Particle AddSmooth.shader");
    RegisterShader(203, "Particle Alpha Blend.shader");
    RegisterShader(205, "Particle Multiply.shader");
    RegisterShader(206, "Particle MultiplyDouble.shader");
    RegisterShader(207, "Particle Premultiply Blend.shader");
    RegisterShader(208, "Particle VertexLit Blended.shader");
    RegisterShader(9000, "Internal-GUITextureClip.shader");
    RegisterShader(9001, "Internal-GUITextureClipText.shader");
    RegisterShader(9002, "Internal-GUITexture.shader");
    RegisterShader(9003, "Internal-GUITextureBlit.shader");
    RegisterResource(10001, "Soft.psd", "Texture2D");
    // One name may stand for several objects. "Arial.ttf" is listed as a Material, a Font and a
    // Texture2D, with local IDs 10100, 10102 and 10103, and the class passed to GetResource
    // decides between them. A pair of name and class should stay unique, because the search
    // returns a single entry.
    RegisterResource(10100, "Arial.ttf", "Material");
    RegisterShader(10101, "Font.shader");
    RegisterResource(10102, "Arial.ttf", "Font");
    RegisterResource(10103, "Arial.ttf", "Texture2D");
    RegisterResource(10200, "Sphere.fbx", "Mesh");
    RegisterResource(10202, "Cube.fbx", "Mesh");
    RegisterResource(10203, "Cylinder.fbx", "Mesh");
    RegisterResource(10204, "Plane.fbx", "Mesh");
    RegisterResource(10205, "Capsule.fbx", "Mesh");
    RegisterResource(10206, "New-Cylinder.fbx", "Mesh");
    RegisterResource(10207, "New-Sphere.fbx", "Mesh");
    RegisterResource(10208, "New-Capsule.fbx", "Mesh");
    RegisterResource(10209, "New-Plane.fbx", "Mesh");
    RegisterResource(10300, "Default-Particle.psd", "Texture2D");
    RegisterResource(10301, "Default-Particle.mat", "Material");
    RegisterResource(10302, "Default-Diffuse.mat", "Material");
    RegisterResource(10401, "EscToExit_back.png", "Texture2D");
    RegisterResource(10402, "EscToExit_text.png", "Texture2D");
    // The folder is part of the name: asking for "box.png" without "GameSkin/" finds nothing.
    RegisterResource(11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour");
    RegisterResource(11001, "GameSkin/box.png", "Texture2D");
    RegisterResource(11002, "GameSkin/button active.png", "Texture2D");
    RegisterResource(11003, "GameSkin/button hover.png", "Texture2D");
    RegisterResource(11004, "GameSkin/button on hover.png", "Texture2D");
    RegisterResource(11005, "GameSkin/button on.png", "Texture2D");
    RegisterResource(11006, "GameSkin/button.png", "Texture2D");
    RegisterResource(11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D");
    RegisterResource(11008, "GameSkin/horizontal scrollbar.png", "Texture2D");
    RegisterResource(11009, "GameSkin/horizontalslider.png", "Texture2D");
    RegisterResource(11010, "GameSkin/slider thumb active.png", "Texture2D");
    RegisterResource(11011, "GameSkin/slider thumb.png", "Texture2D");
    // Names are matched byte for byte, so a caller has to spell this one just as it stands here.
    RegisterResource(11012, "GameSkin/slidert humb hover.png", "Texture2D");
    RegisterResource(11013, "GameSkin/toggle active.png", "Texture2D");
    RegisterResource(11014, "GameSkin/toggle hover.png", "Texture2D");
    RegisterResource(11015, "GameSkin/toggle on hover.png", "Texture2D");
    RegisterResource(11016, "GameSkin/toggle on.png", "Texture2D");
    RegisterResource(11017, "GameSkin/toggle on active.png", "Texture2D");
    RegisterResource(11018, "GameSkin/toggle.png", "Texture2D");
    RegisterResource(11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D");
    RegisterResource(11020, "GameSkin/vertical scrollbar.png", "Texture2D");
    RegisterResource(11021, "GameSkin/verticalslider.png", "Texture2D");
    RegisterResource(11022, "GameSkin/window on.png", "Texture2D");
    RegisterResource(11023, "GameSkin/window.png", "Texture2D");
    RegisterResource(11024, "GameSkin/textfield.png", "Texture2D");
    RegisterResource(11025, "GameSkin/textfield on.png", "Texture2D");
    RegisterResource(11026, "GameSkin/textfield hover.png", "Texture2D");
    // Script entries have no file extension; the bare name is the key.
    RegisterResource(12000, "Terrain", "MonoScript");
    RegisterResource(12001, "GUISkin", "MonoScript");
    RegisterResource(13003, "GraphBehaviour", "MonoScript");
    RegisterResource(13004, "TriggerDummy", "MonoScript");

    // The list above is in order of local ID, while GetResource needs it by name and class.
    // Anything registered after this point would break the search until the table is sorted again.
    std::sort(m_Resources.begin(), m_Resources.end(), ResourceLess);
}

// Stores the name pointer without copying the text, so the string must outlive the table; the
// literals above do. The entry goes at the end, and putting it in order is left to the caller.
SInt32 BuiltinResourceManager::RegisterResource(SInt32 localID, const char* name, const char* className)
{
    Resource resource;
    resource.name = name;
    resource.classID = Object::StringToClassID(className);
    resource.localID = localID;
    PersistentManager* persistent = GetPersistentManagerPtr();
    // Without a persistent manager the entry is still listed, but with instance ID 0, which refers
    // to no object. The table therefore has to be filled after that manager exists if its
    // resources are to load.
    resource.instanceID = persistent != nullptr ? persistent->GetInstanceIDFromPathAndLocalID(m_ResourcePath, localID) : 0;
    m_Resources.push_back(resource);
    return resource.instanceID;
}

// A name and class that are not in the table return null silently; an entry that is listed but
// does not load, or loads as an unrelated class, also logs an error. The class must equal the
// registered one, so asking for a base class does not find an entry of a derived class.
Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    Resource key;
    // Borrows the caller's text, which is enough because the key lives no longer than this call.
    key.name = name.c_str();
    key.classID = classID;
    std::vector<Resource>::const_iterator found =
        std::lower_bound(m_Resources.begin(), m_Resources.end(), key, ResourceLess);
    // lower_bound gives the first entry not less than the key, which need not be a match. Asking
    // for "Cube.fbx" as a Font lands on the Cube mesh or on the entry after it, and the class or
    // the name test rejects it.
    if (found == m_Resources.end() || found->classID != classID || name != found->name)
        return nullptr;

    // The conversion from PPtr fetches the object, so a resource is brought in when it is first
    // asked for, not when it is registered.
    Object* object = PPtr<Object>::FromInstanceID(found->instanceID);
    if (object != nullptr && IsDerivedFromClassID(object, classID))
        return object;
    ErrorString("The resource " + name + " could not be loaded from the resource file!");
    return nullptr;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Made once on first use and never deleted, so it stays usable while other statics are
    // destroyed at exit. It starts with an empty table, and GetResource returns null until
    // InitializeResources has run.
    static BuiltinResourceManager* manager = new BuiltinResourceManager();
    return *manager;
}

// Internal calls of Graphics: meshes queued for one frame or drawn at once, textures drawn
// in GUI space, full-screen blits through a material and lights set up by hand. The
// argument structures mirror the managed ones field by field; their references are
// pointer-sized, so the offsets are those of the 64-bit managed layout.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/MaterialPropertyBlockBindings.h"
#include "Runtime/Export/ScriptPassState.h"
#include "Runtime/Filters/Mesh/DrawMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <vector>

// Mesh draws take one of two routes here. Queued draws unwrap their references, build a matrix if
// needed and hand everything to the intermediate renderer. Immediate draws depend on an earlier
// SetPass: ScriptPassChannels checks for it first, then the mesh is unwrapped, and
// DrawInCurrentView sets and restores the device's view around the draw. Texture draws, blits and
// lights unwrap their arguments and pass them on. Unwrapping is mostly lenient, so a null or
// destroyed object goes on as null; the mesh of an immediate draw is unwrapped strictly and
// raises.
struct DrawMeshTRArguments
{
    // Four 8-byte references fill bytes 0 to 31, which puts layer at 32. They are all the same
    // size, so the layout assertions cannot tell two of them apart; their order has to be kept by
    // hand.
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int32_t layer;
    int32_t submeshIndex;
    Quaternionf rotation;
    // The position takes bytes 56 to 67. The structure is aligned to 8 for its pointers, so four
    // bytes of padding bring the size to 72.
    Vector3f position;
};

// The first six fields have the same names as in DrawMeshTRArguments, because the
// DrawMeshIntermediate template reads either structure by field name.
struct DrawMeshMatrixArguments
{
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int32_t layer;
    int32_t submeshIndex;
    // Sixteen floats from offset 40 end at 104, already a multiple of 8, so no padding follows.
    Matrix4x4f matrix;
};

// Unlike the mesh structures, this one does not group its references first: the texture sits
// between the two rectangles, at 16, and the material comes last.
struct DrawTextureArguments
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    // The colour is four bytes at 56. Four bytes of padding follow, since the material pointer
    // must start at a multiple of 8, here 64.
    ColorRGBA32 color;
    MonoObject* material;
};

// Managed code passes these structures by reference and the bodies read them directly, so a
// shifted field would be read as another one. The assertions turn such a shift into a build
// failure.
static_assert(offsetof(DrawMeshTRArguments, layer) == 32 && offsetof(DrawMeshTRArguments, rotation) == 40 &&
                  offsetof(DrawMeshTRArguments, position) == 56 && sizeof(DrawMeshTRArguments) == 72,
              "the managed Internal_DrawMeshTRArguments layout");
static_assert(offsetof(DrawMeshMatrixArguments, matrix) == 40 && sizeof(DrawMeshMatrixArguments) == 104,
              "the managed Internal_DrawMeshMatrixArguments layout");
static_assert(offsetof(DrawTextureArguments, texture) == 16 && offsetof(DrawTextureArguments, sourceRect) == 24 &&
                  offsetof(DrawTextureArguments, leftBorder) == 40 && offsetof(DrawTextureArguments, color) == 56 &&
                  offsetof(DrawTextureArguments, material) == 64 && sizeof(DrawTextureArguments) == 72,
              "the managed InternalDrawTextureArguments layout");

// Each structure is tied to the full name of its managed type. The names are not uniform: the
// texture one has no underscore after Internal.
TOLVU_MANAGED_STRUCT(DrawMeshTRArguments, "TolvuEngine.Internal_DrawMeshTRArguments");
TOLVU_MANAGED_STRUCT(DrawMeshMatrixArguments, "TolvuEngine.Internal_DrawMeshMatrixArguments");
TOLVU_MANAGED_STRUCT(DrawTextureArguments, "TolvuEngine.InternalDrawTextureArguments");

namespace
{
using Tolvu::Material;

// Queued for the cameras; nothing is drawn here. The block's contents are copied now, so
// later changes to it leave this draw as it is.
template <class Arguments>
void DrawMeshIntermediate(const Arguments& arguments, const Matrix4x4f& matrix, bool castShadows, bool receiveShadows)
{
    // A destroyed camera comes out as null, the same value the short forms pass for no camera, so
    // the two cannot be told apart from here on.
    Camera* camera = ManagedObjectToNativeOrNull<Camera>(arguments.camera);
    // A null mesh is not refused here but passed on to the queue.
    Mesh* mesh = ManagedObjectToNativeOrNull<Mesh>(arguments.mesh);
    // Held as a reference: a material destroyed before the cameras draw leaves the draw empty.
    const PPtr<Material> material(ManagedObjectToNativeOrNull<Material>(arguments.material));
    // The block is looked up only when a wrapper was given; a call without one passes a null
    // pointer on.
    const MaterialPropertyBlock* properties =
        arguments.properties != nullptr ? ManagedPropertyBlock(arguments.properties) : nullptr;
    // This is the renderer's function of the same name with nine arguments, not a recursive call
    // of the template, which takes four.
    DrawMeshIntermediate(matrix, mesh, material, arguments.layer, castShadows, receiveShadows,
                         arguments.submeshIndex, properties, camera);
}

// The position and rotation become one matrix here, so this form carries no scale; a scaled mesh
// needs the matrix form.
void Graphics_Internal_DrawMeshTR(DrawMeshTRArguments* arguments, bool castShadows, bool receiveShadows)
{
    Matrix4x4f matrix;
    matrix.SetTR(arguments->position, arguments->rotation);
    DrawMeshIntermediate(*arguments, matrix, castShadows, receiveShadows);
}

// The caller's matrix is used as it stands, scale included.
void Graphics_Internal_DrawMeshMatrix(DrawMeshMatrixArguments* arguments, bool castShadows, bool receiveShadows)
{
    DrawMeshIntermediate(*arguments, arguments->matrix, castShadows, receiveShadows);
}

// The shortest forms: no camera, no property block, the first submesh, shadows cast and
// received.
void Graphics_Internal_DrawMeshTRDefaults(LenientObject<Mesh> mesh, Vector3f* position,
                                                        Quaternionf* rotation, LenientObject<Material> material,
                                                        int layer)
{
    // The mesh and material were already unwrapped when the parameters were converted, so only the
    // matrix is left to build, in the same way as in Graphics_Internal_DrawMeshTR.
    Matrix4x4f matrix;
    matrix.SetTR(*position, *rotation);
    DrawMeshIntermediate(matrix, mesh.native, PPtr<Material>(material.native), layer, true, true, 0, nullptr, nullptr);
}

// The arguments come one by one instead of in a structure, so no managed layout has to be mirrored
// for this form.
void Graphics_Internal_DrawMeshMatrixDefaults(LenientObject<Mesh> mesh, Matrix4x4f* matrix,
                                                            LenientObject<Material> material, int layer)
{
    DrawMeshIntermediate(*matrix, mesh.native, PPtr<Material>(material.native), layer, true, true, 0, nullptr, nullptr);
}

// The pass the last successful SetPass set up, or null with the error logged.
const VertexChannelBindings* ScriptPassChannels()
{
    // The state names the shader by instance ID, not by pointer, so a shader destroyed since
    // SetPass resolves to null instead of dangling. Both checks are needed: the channels pointer
    // can still be set when the shader is gone.
    const ScriptPassState& state = GetScriptPassState();
    Shader* shader = PPtr<Shader>::FromInstanceID(state.shaderInstanceID);
    if (shader == nullptr || state.channels == nullptr)
    {
        // A missing pass is logged and raises no exception; the callers see null and return
        // without drawing.
        ErrorString("DrawMesh requires material.SetPass before!");
        return nullptr;
    }
    return state.channels;
}

// While a camera renders, the mesh is placed in its view; outside, the script's own view
// stays. Either way the device's view is as it was afterwards.
template <class Draw>
void DrawInCurrentView(Draw draw)
{
    GfxDevice& device = GetGfxDevice();
    // Taken as a copy, because the device's own view may be replaced two lines further on.
    const Matrix4x4f view = device.GetViewMatrix();
    // Both the manager and its current camera may be absent; the draw then runs with the view the
    // device already has.
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCameraPtr())
            device.SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    draw();
    // Done on both paths; when no camera replaced the view, this sets the same one again.
    device.SetViewMatrix(view.GetPtr());
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, Vector3f* position, Quaternionf* rotation,
                                                  int materialIndex)
{
    // The pass is checked before the mesh is unwrapped, and that order is visible to scripts: with
    // no pass set and a null mesh, the error is logged and no exception is raised.
    const VertexChannelBindings* channels = ScriptPassChannels();
    if (channels == nullptr)
        return;
    // For a null result the exception has already been raised, so all that remains is to return.
    Mesh* native = ManagedObjectToNative<Mesh>(mesh);
    if (native == nullptr)
        return;
    // The lambda captures by reference, which holds because DrawInCurrentView runs it before
    // returning.
    DrawInCurrentView([&] { DrawMeshNowWithTR(*channels, *native, *position, *rotation, materialIndex); });
}

// The same order of checks as in the position and rotation form; only the source of the transform
// differs.
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, Matrix4x4f* matrix, int materialIndex)
{
    const VertexChannelBindings* channels = ScriptPassChannels();
    if (channels == nullptr)
        return;
    Mesh* native = ManagedObjectToNative<Mesh>(mesh);
    if (native == nullptr)
        return;
    DrawInCurrentView([&] { DrawMeshNowWithMatrix(*channels, *native, *matrix, materialIndex); });
}

// In GUI space with the matrices the device holds now; a null texture is refused there.
void Graphics_DrawTexture(DrawTextureArguments* arguments)
{
    // Unwrapping as Object accepts an engine object of any class, and the cast then turns one that
    // is not a texture into null. Unwrapping as Texture directly would log an error for it.
    Texture* texture = CastObjectToTexture(ManagedObjectToNativeOrNull<Object>(arguments->texture));
    // The material is optional here: null goes on to the draw, whereas the material blits stop at
    // it.
    Material* material = ManagedObjectToNativeOrNull<Material>(arguments->material);
    DrawGUITexture(arguments->screenRect, texture, arguments->sourceRect, arguments->leftBorder,
                   arguments->rightBorder, arguments->topBorder, arguments->bottomBorder, arguments->color, material);
}

// The blits share this two-step unwrapping, so a source that is not a texture becomes null without
// a log entry, while a destination of the wrong class is logged.
Texture* SourceTexture(MonoObject* source)
{
    return CastObjectToTexture(ManagedObjectToNativeOrNull<Object>(source));
}

void Graphics_Blit(MonoObject* source, MonoObject* dest)
{
    ImageFilters::BlitCopy(SourceTexture(source), ManagedObjectToNativeOrNull<RenderTexture>(dest));
}

void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* dest, MonoObject* mat, int pass)
{
    // Unwrapped before the source and destination, so a call without a usable material stops
    // before either of them is looked at. The message says null for a destroyed material or an
    // object of another class as well.
    Material* material = ManagedObjectToNativeOrNull<Material>(mat);
    if (material == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(SourceTexture(source), ManagedObjectToNativeOrNull<RenderTexture>(dest), material, pass);
}

// Without offsets the first tap is (0, 0): the blur offsets are read from it all the same.
void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* dest, MonoObject* mat, MonoArray* offsets)
{
    Material* material = ManagedObjectToNativeOrNull<Material>(mat);
    if (material == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    // A null array and an empty one both give zero and take the single-tap path below.
    const int count = GetManagedArrayLengthOrZero(offsets);
    // Declared at function scope because taps may point to it until the blit returns.
    const Vector2f origin(0, 0);
    // With four offsets, taps points straight into the managed array and the count passed is 4;
    // with none, it points to origin and the count is 1.
    const Vector2f* taps = count > 0 ? GetManagedArrayData<Vector2f>(offsets) : &origin;
    ImageFilters::BlitMultiTap(SourceTexture(source), ManagedObjectToNativeOrNull<RenderTexture>(dest), material,
                               count > 0 ? count : 1, taps);
}

// Null, destroyed or other elements leave gaps that the device lights close up.
void Graphics_SetupVertexLights(MonoArray* lights)
{
    // A null array gives zero: the loop is skipped, but the setup below still runs, with no
    // lights.
    const int count = GetManagedArrayLengthOrZero(lights);
    std::vector<Light*> native(size_t(count), nullptr);
    // Each light keeps its index: an array of a light, null and another light becomes a pointer,
    // nullptr and a pointer, and the count passed on is still 3.
    for (int i = 0; i < count; ++i)
        native[size_t(i)] = ManagedObjectToNativeOrNull<Light>(mono_array_get(lights, MonoObject*, i));
    SetupVertexLightsFromScript(native.data(), count);
}

// Blit and SetupVertexLights are declared public, so scripts call them directly and their bodies
// meet whatever a script passes. The others are private and are reached through managed code of
// the class. Changing a body's parameters means changing its declaration text here too.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Graphics", "public sealed partial class Graphics"),
    TOLVU_RAW_INTERNAL_CALL("Internal_DrawMeshTR",
                        "private static extern void Internal_DrawMeshTR(ref Internal_DrawMeshTRArguments arguments, "
                        "bool castShadows, bool receiveShadows)",
                        Graphics_Internal_DrawMeshTR),
    TOLVU_RAW_INTERNAL_CALL("Internal_DrawMeshMatrix",
                        "private static extern void Internal_DrawMeshMatrix(ref Internal_DrawMeshMatrixArguments "
                        "arguments, bool castShadows, bool receiveShadows)",
                        Graphics_Internal_DrawMeshMatrix),
    TOLVU_RAW_INTERNAL_CALL("Internal_DrawMeshTRDefaults",
                        "private static extern void Internal_DrawMeshTRDefaults(Mesh mesh, ref Vector3 position, "
                        "ref Quaternion rotation, Material material, int layer)",
                        Graphics_Internal_DrawMeshTRDefaults),
    TOLVU_RAW_INTERNAL_CALL("Internal_DrawMeshMatrixDefaults",
                        "private static extern void Internal_DrawMeshMatrixDefaults(Mesh mesh, ref Matrix4x4 matrix, "
                        "Material material, int layer)",
                        Graphics_Internal_DrawMeshMatrixDefaults),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_DrawMeshNow1",
                        "private static extern void INTERNAL_CALL_Internal_DrawMeshNow1(Mesh mesh, ref Vector3 "
                        "position, ref Quaternion rotation, int materialIndex)",
                        Graphics_INTERNAL_CALL_Internal_DrawMeshNow1),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_DrawMeshNow2",
                        "private static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, ref Matrix4x4 "
                        "matrix, int materialIndex)",
                        Graphics_INTERNAL_CALL_Internal_DrawMeshNow2),
    TOLVU_INTERNAL_CALL("DrawTexture",
                        "private static extern void DrawTexture(ref InternalDrawTextureArguments arguments)",
                        Graphics_DrawTexture),
    TOLVU_INTERNAL_CALL("Blit", "public static extern void Blit(Texture source, RenderTexture dest)", Graphics_Blit),
    TOLVU_INTERNAL_CALL("Internal_BlitMaterial",
                        "private static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, "
                        "Material mat, int pass)",
                        Graphics_Internal_BlitMaterial),
    TOLVU_INTERNAL_CALL("Internal_BlitMultiTap",
                        "private static extern void Internal_BlitMultiTap(Texture source, RenderTexture dest, "
                        "Material mat, Vector2[] offsets)",
                        Graphics_Internal_BlitMultiTap),
    TOLVU_INTERNAL_CALL("SetupVertexLights", "public static extern void SetupVertexLights(Light[] lights)",
                        Graphics_SetupVertexLights),
};
} // namespace

TOLVU_BINDING_TABLE(Graphics, kEntries)

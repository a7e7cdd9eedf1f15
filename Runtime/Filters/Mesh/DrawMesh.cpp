/*
 * Draws sub-meshes at once through the graphics device. The public entry points turn their
 * placement into a matrix and meet in DrawMeshNow, which sets the device's world matrix, draws one
 * sub-mesh or the whole mesh, and puts the saved matrices back. The drawing itself ends in the
 * DrawSubMesh that takes a view of the bindings: it has the mesh bring its buffer up to date for
 * the wanted channels and then issues one index range.
 */
#include "Runtime/Filters/Mesh/DrawMesh.h"

#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <algorithm>

namespace
{
ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

void DrawMeshNow(const VertexChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& object, int normalization,
                 int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The view is that of the camera being rendered; the render manager has none outside a
    // camera's rendering, and then the script's own view stays.
    device.SetWorldMatrix(object.GetPtr());
    device.SetNormalizationBackface(normalization, false);

    const ChannelBindingsView view = ViewOf(bindings);
    // Only here does -1 mean the whole mesh. Passed straight to DrawSubMesh it would be clamped to
    // 0 and draw the first sub-mesh alone.
    if (subMeshIndex == -1)
    {
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawSubMesh(view, mesh, i);
    }
    else
        DrawSubMesh(view, mesh, subMeshIndex);

    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}
} // namespace

void DrawSubMesh(const ChannelBindingsView& bindings, Mesh& mesh, int subMeshIndex)
{
    uint32_t missing = 0;
    VBO* vbo = mesh.GetUpdatedVBO(bindings.sourceMask, missing);
    // The count is tested before the clamp below, whose upper bound would otherwise be -1, under
    // its lower bound of 0.
    if (!vbo || mesh.GetSubMeshCount() == 0)
        return;
    const SubMesh& sub = mesh.GetSubMesh(std::clamp(subMeshIndex, 0, mesh.GetSubMeshCount() - 1));
    const SubMeshRange range = {int(sub.firstByte), int(sub.indexCount), sub.isTriStrip != 0,
                                int(sub.triangleCount), int(sub.firstVertex), int(sub.vertexCount)};
    DrawVBOSubMesh(*vbo, &range, 1, bindings, 0, missing);
}

void DrawSubMesh(const VertexChannelBindings& bindings, Mesh& mesh, int subMeshIndex)
{
    DrawSubMesh(ViewOf(bindings), mesh, subMeshIndex);
}

void DrawMeshNowWithTR(const VertexChannelBindings& bindings, Mesh& mesh, const Vector3f& position,
                       const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f object;
    // A position and a unit rotation do not change the length of normals, so this path can leave
    // normalization disabled. A free matrix may scale, hence the rescale in DrawMeshNowWithMatrix.
    object.SetTR(position, rotation);
    DrawMeshNow(bindings, mesh, object, kNormalizationDisabled, subMeshIndex);
}

void DrawMeshNowWithMatrix(const VertexChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix,
                           int subMeshIndex)
{
    DrawMeshNow(bindings, mesh, matrix, kNormalizationRescale, subMeshIndex);
}

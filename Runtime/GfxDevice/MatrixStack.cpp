#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
MatrixStack g_ViewStack;
MatrixStack g_WorldStack;
MatrixStack g_ProjectionStack;
}

// Every slot starts as the identity: the slot at depth - 1 is read before any push
// has written it.
MatrixStack::MatrixStack() : m_Depth(1)
{
    for (Matrix4x4f& matrix : m_Matrices)
        matrix.SetIdentity();
}

// The top slot is overwritten by the push and kept by the next one.
void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

// Pop leaves the slot as it is, so an unbalanced pop after an overflow finds the
// fifteenth saved matrix.
void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

MatrixStack& GetViewMatrixStack()
{
    return g_ViewStack;
}

MatrixStack& GetWorldMatrixStack()
{
    return g_WorldStack;
}

MatrixStack& GetProjectionMatrixStack()
{
    return g_ProjectionStack;
}

void PushDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    g_ViewStack.Push(device.GetViewMatrix());
    g_WorldStack.Push(device.GetWorldMatrix());
    g_ProjectionStack.Push(device.GetProjectionMatrix());
}

void PopDeviceMatrices()
{
    g_WorldStack.Pop();
    g_ViewStack.Pop();
    g_ProjectionStack.Pop();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(g_ViewStack.GetMatrix().GetPtr());
    device.SetWorldMatrix(g_WorldStack.GetMatrix().GetPtr());
    device.SetProjectionMatrix(g_ProjectionStack.GetMatrix());
}

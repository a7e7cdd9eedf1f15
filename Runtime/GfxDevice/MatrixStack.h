#pragma once
#include "Runtime/Math/Matrix4x4.h"

// Saved matrices of the scripting GL class: 16 slots, the top at depth - 1; a new stack
// holds the identity at depth 1, so 15 pushes fill it.
class MatrixStack
{
public:
    enum
    {
        kStackDepth = 16
    };

    MatrixStack();
    // Full: logs and changes nothing.
    void Push(const Matrix4x4f& matrix);
    // At the last level: logs and changes nothing.
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth;
};

MatrixStack& GetViewMatrixStack();
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetProjectionMatrixStack();

// The device's view, world and projection onto their stacks.
void PushDeviceMatrices();
// Pops the three stacks and gives the device the saved matrices: the view first, as
// setting it resets the world.
void PopDeviceMatrices();

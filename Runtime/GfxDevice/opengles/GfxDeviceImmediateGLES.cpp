/*
 * Gathers vertices one at a time and draws them from client memory through OpenGL ES vertex
 * arrays. The normal, colour and texture coordinate setters only change a current vertex kept in
 * m_State.immediate; ImmediateVertex adds the position and appends a copy, so attributes must be
 * set before the vertex they belong to. ImmediateEnd draws and empties the buffer, and
 * ImmediateVertex restarts long batches by itself.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstddef>

namespace
{
// A batch is cut once it holds more than this many vertices and closes a primitive, so
// it never needs more than 64 quads of the index table.
const size_t kImmediateFlushAbove = 251;

uint8_t ColorByte(float value)
{
    // Clamping first keeps the product within 0 to 255; the cast then drops the fraction, so 0.5
    // gives 127.5 and is stored as 127.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}
}

void GfxDevice::ImmediateBegin(int mode)
{
    m_State.immediate.mode = mode;
    // Drops vertices of a batch that was never ended. The current attributes are kept, so a batch
    // restarted by ImmediateVertex continues with them.
    m_State.immediate.vertices.clear();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeBufferGLES& buffer = m_State.immediate;
    const size_t n = buffer.vertices.size();
    const size_t primitive = buffer.mode == kPrimitiveTriangles ? 3 : 4;
    // Both 3 and 4 divide 252, so the cut comes as the 253rd vertex arrives: 252 are drawn, as 84
    // triangles or 63 quads, and the new one opens the next batch.
    if (n > kImmediateFlushAbove && n % primitive == 0)
    {
        const int mode = buffer.mode;
        ImmediateEnd();
        ImmediateBegin(mode);
    }
    buffer.current.position[0] = x;
    buffer.current.position[1] = y;
    buffer.current.position[2] = z;
    buffer.vertices.push_back(buffer.current);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    float* normal = m_State.immediate.current.normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDevice::ImmediateTexCoord(int unit, float s, float t)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_State.immediate.current.texCoords[unit][0] = s;
    m_State.immediate.current.texCoords[unit][1] = t;
}

void GfxDevice::ImmediateTexCoordAll(float s, float t)
{
    for (float* coords : m_State.immediate.current.texCoords)
    {
        coords[0] = s;
        coords[1] = t;
    }
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    uint8_t* color = m_State.immediate.current.color;
    color[0] = ColorByte(r);
    color[1] = ColorByte(g);
    color[2] = ColorByte(b);
    color[3] = ColorByte(a);
}

void GfxDevice::ImmediateEnd()
{
    ImmediateModeBufferGLES& buffer = m_State.immediate;
    const int n = int(buffer.vertices.size());
    if (n == 0)
        return;
    const GLESFunctions& gl = m_GL;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(buffer.vertices.data());
    const GLsizei stride = sizeof(ImmediateVertexGLES);
    // With no buffer object bound, the pointers below are taken as memory addresses, not as
    // offsets into a buffer.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.vertexPointer(3, GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, position));
    gl.enableClientState(GL_NORMAL_ARRAY);
    gl.normalPointer(GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, normal));
    gl.enableClientState(GL_COLOR_ARRAY);
    gl.colorPointer(4, GL_UNSIGNED_BYTE, stride, start + offsetof(ImmediateVertexGLES, color));
    const int units = GetGraphicsCaps().maxTexUnits;
    for (int unit = 0; unit < units; ++unit)
    {
        gl.clientActiveTexture(GL_TEXTURE0 + unit);
        gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
        // A pair is two 4-byte floats, so unit 3 starts 24 bytes into texCoords. InitGraphicsCaps
        // limits the count to 8, matching the units ImmediateTexCoord accepts.
        gl.texCoordPointer(2, GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, texCoords) + 8 * unit);
    }
    ApplyTextureMatrices();

    int primitives = -1;
    switch (buffer.mode)
    {
    case kPrimitiveTriangles:
        gl.drawArrays(GL_TRIANGLES, 0, n);
        primitives = n / 3;
        break;
    case kPrimitiveTriangleStripDeprecated:
        gl.drawArrays(GL_TRIANGLE_STRIP, 0, n);
        primitives = n - 2;
        break;
    case kPrimitiveQuads:
    {
        // Whole quads only: a trailing pair of vertices would make the last triangle
        // name a vertex past the end.
        const int quads = n / 4;
        // Six vertices make one quad, drawn as 6 indices and 2 triangles; three make none and
        // nothing is drawn.
        if (quads > 0)
            gl.drawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, buffer.quadIndices);
        primitives = quads * 2;
        break;
    }
    case kPrimitiveLines:
        gl.drawArrays(GL_LINES, 0, n);
        primitives = n / 2;
        break;
    default:
        break;
    }
    if (primitives >= 0)
        AddDrawCall(m_Stats, primitives, n, 0, -1);
    DisableVertexArrays();
    buffer.vertices.clear();
}

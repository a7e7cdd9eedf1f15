#pragma once
#include <GLES/gl.h>
#include <GLES/glext.h>

// The OpenGL ES entry points of the window surface and the graphics device, looked up
// through the host's GL back-end (core and extension functions alike), so that the
// engine links no GL library of its own. Entries are null until LoadGLESFunctions has
// found them. Everything that talks to GL goes through the one active table, so a test
// can install a table of its own that records the calls.
struct GLESFunctions
{
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage;
    PFNGLGETRENDERBUFFERPARAMETERIVOESPROC getRenderbufferParameteriv;
    // Usable only when the extension string names their extension: a GL library may
    // answer a stub for any name it is asked.
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC renderbufferStorageMultisample;
    PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC resolveMultisampleFramebuffer;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer;

    void (GL_APIENTRYP getIntegerv)(GLenum name, GLint* data);
    GLenum (GL_APIENTRYP getError)();
    const GLubyte* (GL_APIENTRYP getString)(GLenum name);
    void (GL_APIENTRYP viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
    void (GL_APIENTRYP pixelStorei)(GLenum name, GLint value);
    void (GL_APIENTRYP readPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                   void* pixels);
    void (GL_APIENTRYP clearColor)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void (GL_APIENTRYP clear)(GLbitfield mask);

    // The graphics device's core entry points.
    void (GL_APIENTRYP enable)(GLenum cap);
    void (GL_APIENTRYP disable)(GLenum cap);
    void (GL_APIENTRYP blendFunc)(GLenum source, GLenum destination);
    void (GL_APIENTRYP alphaFunc)(GLenum function, GLclampf reference);
    void (GL_APIENTRYP colorMask)(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
    void (GL_APIENTRYP depthFunc)(GLenum function);
    void (GL_APIENTRYP depthMask)(GLboolean flag);
    void (GL_APIENTRYP cullFace)(GLenum mode);
    void (GL_APIENTRYP frontFace)(GLenum mode);
    void (GL_APIENTRYP polygonOffset)(GLfloat factor, GLfloat units);
    void (GL_APIENTRYP clearDepthf)(GLclampf depth);
    void (GL_APIENTRYP clearStencil)(GLint stencil);
    void (GL_APIENTRYP scissor)(GLint x, GLint y, GLsizei width, GLsizei height);
    void (GL_APIENTRYP hint)(GLenum target, GLenum mode);
    void (GL_APIENTRYP lightModelf)(GLenum name, GLfloat value);
    void (GL_APIENTRYP lightModelfv)(GLenum name, const GLfloat* values);
    void (GL_APIENTRYP lightf)(GLenum light, GLenum name, GLfloat value);
    void (GL_APIENTRYP lightfv)(GLenum light, GLenum name, const GLfloat* values);
    void (GL_APIENTRYP materialf)(GLenum face, GLenum name, GLfloat value);
    void (GL_APIENTRYP materialfv)(GLenum face, GLenum name, const GLfloat* values);
    void (GL_APIENTRYP fogf)(GLenum name, GLfloat value);
    void (GL_APIENTRYP fogfv)(GLenum name, const GLfloat* values);
    void (GL_APIENTRYP fogx)(GLenum name, GLfixed value);
    void (GL_APIENTRYP color4f)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void (GL_APIENTRYP activeTexture)(GLenum unit);
    void (GL_APIENTRYP clientActiveTexture)(GLenum unit);
    void (GL_APIENTRYP enableClientState)(GLenum array);
    void (GL_APIENTRYP disableClientState)(GLenum array);
    void (GL_APIENTRYP matrixMode)(GLenum mode);
    void (GL_APIENTRYP loadMatrixf)(const GLfloat* matrix);
    void (GL_APIENTRYP loadIdentity)();
    void (GL_APIENTRYP rotatef)(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
    void (GL_APIENTRYP multMatrixf)(const GLfloat* matrix);
    void (GL_APIENTRYP getFloatv)(GLenum name, GLfloat* data);
    void (GL_APIENTRYP genTextures)(GLsizei count, GLuint* names);
    void (GL_APIENTRYP deleteTextures)(GLsizei count, const GLuint* names);
    GLboolean (GL_APIENTRYP isTexture)(GLuint name);
    void (GL_APIENTRYP bindTexture)(GLenum target, GLuint name);
    void (GL_APIENTRYP texParameteri)(GLenum target, GLenum name, GLint value);
    void (GL_APIENTRYP texParameterf)(GLenum target, GLenum name, GLfloat value);
    void (GL_APIENTRYP texImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                   GLint border, GLenum format, GLenum type, const void* pixels);
    void (GL_APIENTRYP texSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                      GLenum format, GLenum type, const void* pixels);
    void (GL_APIENTRYP compressedTexImage2D)(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                             GLsizei height, GLint border, GLsizei imageSize, const void* data);
    void (GL_APIENTRYP copyTexSubImage2D)(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y,
                                          GLsizei width, GLsizei height);
    void (GL_APIENTRYP texEnvi)(GLenum target, GLenum name, GLint value);
    void (GL_APIENTRYP texEnvf)(GLenum target, GLenum name, GLfloat value);
    void (GL_APIENTRYP texEnvfv)(GLenum target, GLenum name, const GLfloat* values);
    void (GL_APIENTRYP vertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (GL_APIENTRYP normalPointer)(GLenum type, GLsizei stride, const void* pointer);
    void (GL_APIENTRYP colorPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (GL_APIENTRYP texCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (GL_APIENTRYP drawArrays)(GLenum mode, GLint first, GLsizei count);
    void (GL_APIENTRYP drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    void (GL_APIENTRYP genBuffers)(GLsizei count, GLuint* names);
    void (GL_APIENTRYP deleteBuffers)(GLsizei count, const GLuint* names);
    void (GL_APIENTRYP bindBuffer)(GLenum target, GLuint name);
    void (GL_APIENTRYP bufferData)(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
    void (GL_APIENTRYP bufferSubData)(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
    void (GL_APIENTRYP flush)();
    void (GL_APIENTRYP finish)();
    // Extensions the device uses when the extension string names them.
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays;
    PFNGLGENERATEMIPMAPOESPROC generateMipmap;
};

// True when every entry point the surface cannot do without was found (the framebuffer
// object functions and the core ones). Needs the host's GL back-end.
bool LoadGLESFunctions();
// The active table: the driver's, or the one a test installed.
const GLESFunctions& GetGLESFunctions();
// The driver's table, whatever is installed.
const GLESFunctions& GetDriverGLESFunctions();
// Makes the table active (the caller keeps it alive); null makes the driver's active again.
void InstallGLESFunctions(const GLESFunctions* table);

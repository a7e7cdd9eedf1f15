#pragma once
#include <GLES/gl.h>
#include <GLES/glext.h>

// The OpenGL ES entry points of the window surface, looked up through the host's GL
// back-end (core and extension functions alike), so that the engine links no GL
// library of its own. Entries are null until LoadGLESFunctions has found them.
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
};

// True when every entry point the surface cannot do without was found (the framebuffer
// object functions and the core ones). Needs the host's GL back-end.
bool LoadGLESFunctions();
const GLESFunctions& GetGLESFunctions();

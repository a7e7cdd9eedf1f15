/*
 * Fills a table of OpenGL ES function pointers by name through the host's GL back-end and hands
 * out the table that callers should use. Two pieces of state carry this: g_Functions, which
 * LoadGLESFunctions writes, and g_Active, which points at it until InstallGLESFunctions redirects
 * it. Loading has to succeed before anything calls through the driver's table, since its entries
 * start out null. Loading and installing are independent: a load writes the driver's table even
 * while another one is active.
 */
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Host/HostGL.h"

namespace
{
// Zero-initialised, so an entry that has not been looked up reads as null and can be tested.
GLESFunctions g_Functions = {};
// Points at the driver's table from the start, so GetGLESFunctions has something to return even
// before a load; the entries behind it are then still null.
const GLESFunctions* g_Active = &g_Functions;

// F is deduced from the table field, so each looked-up address is cast to exactly the signature
// declared for that entry. The name string is the only link to the real function: a name paired
// with the wrong field would still compile.
template<class F>
bool Find(HostGLBackend& backend, F& entry, const char* name)
{
    // The entry is overwritten even when the lookup fails, so after a repeated load it holds null
    // rather than a pointer from the earlier one.
    entry = reinterpret_cast<F>(backend.GetProcAddress(name));
    return entry != nullptr;
}
}

bool LoadGLESFunctions()
{
    HostGLBackend* backend = HostGetGLBackend();
    // Without a back-end the table keeps whatever it held before.
    if (!backend)
        return false;
    GLESFunctions& f = g_Functions;
    bool ok = true;
    // The &= operator does not short-circuit, so a miss never stops the remaining lookups. If only
    // glFogx were absent, fogx would be null, the result false, and the entries after it still
    // filled in. The framebuffer object functions carry the OES suffix because OpenGL ES 1.x
    // offers them as an extension, yet here they count as required.
    ok &= Find(*backend, f.genFramebuffers, "glGenFramebuffersOES");
    ok &= Find(*backend, f.deleteFramebuffers, "glDeleteFramebuffersOES");
    ok &= Find(*backend, f.bindFramebuffer, "glBindFramebufferOES");
    ok &= Find(*backend, f.checkFramebufferStatus, "glCheckFramebufferStatusOES");
    ok &= Find(*backend, f.framebufferRenderbuffer, "glFramebufferRenderbufferOES");
    ok &= Find(*backend, f.framebufferTexture2D, "glFramebufferTexture2DOES");
    ok &= Find(*backend, f.genRenderbuffers, "glGenRenderbuffersOES");
    ok &= Find(*backend, f.deleteRenderbuffers, "glDeleteRenderbuffersOES");
    ok &= Find(*backend, f.bindRenderbuffer, "glBindRenderbufferOES");
    ok &= Find(*backend, f.renderbufferStorage, "glRenderbufferStorageOES");
    ok &= Find(*backend, f.getRenderbufferParameteriv, "glGetRenderbufferParameterivOES");
    ok &= Find(*backend, f.getIntegerv, "glGetIntegerv");
    ok &= Find(*backend, f.getError, "glGetError");
    ok &= Find(*backend, f.getString, "glGetString");
    ok &= Find(*backend, f.viewport, "glViewport");
    ok &= Find(*backend, f.pixelStorei, "glPixelStorei");
    ok &= Find(*backend, f.readPixels, "glReadPixels");
    ok &= Find(*backend, f.clearColor, "glClearColor");
    ok &= Find(*backend, f.clear, "glClear");
    ok &= Find(*backend, f.enable, "glEnable");
    ok &= Find(*backend, f.disable, "glDisable");
    ok &= Find(*backend, f.blendFunc, "glBlendFunc");
    ok &= Find(*backend, f.alphaFunc, "glAlphaFunc");
    ok &= Find(*backend, f.colorMask, "glColorMask");
    ok &= Find(*backend, f.depthFunc, "glDepthFunc");
    ok &= Find(*backend, f.depthMask, "glDepthMask");
    ok &= Find(*backend, f.cullFace, "glCullFace");
    ok &= Find(*backend, f.frontFace, "glFrontFace");
    ok &= Find(*backend, f.polygonOffset, "glPolygonOffset");
    ok &= Find(*backend, f.clearDepthf, "glClearDepthf");
    ok &= Find(*backend, f.clearStencil, "glClearStencil");
    ok &= Find(*backend, f.scissor, "glScissor");
    ok &= Find(*backend, f.hint, "glHint");
    ok &= Find(*backend, f.lightModelf, "glLightModelf");
    ok &= Find(*backend, f.lightModelfv, "glLightModelfv");
    ok &= Find(*backend, f.lightf, "glLightf");
    ok &= Find(*backend, f.lightfv, "glLightfv");
    ok &= Find(*backend, f.materialf, "glMaterialf");
    ok &= Find(*backend, f.materialfv, "glMaterialfv");
    ok &= Find(*backend, f.fogf, "glFogf");
    ok &= Find(*backend, f.fogfv, "glFogfv");
    ok &= Find(*backend, f.fogx, "glFogx");
    ok &= Find(*backend, f.color4f, "glColor4f");
    ok &= Find(*backend, f.activeTexture, "glActiveTexture");
    ok &= Find(*backend, f.clientActiveTexture, "glClientActiveTexture");
    ok &= Find(*backend, f.enableClientState, "glEnableClientState");
    ok &= Find(*backend, f.disableClientState, "glDisableClientState");
    ok &= Find(*backend, f.matrixMode, "glMatrixMode");
    ok &= Find(*backend, f.loadMatrixf, "glLoadMatrixf");
    ok &= Find(*backend, f.loadIdentity, "glLoadIdentity");
    ok &= Find(*backend, f.rotatef, "glRotatef");
    ok &= Find(*backend, f.multMatrixf, "glMultMatrixf");
    ok &= Find(*backend, f.getFloatv, "glGetFloatv");
    ok &= Find(*backend, f.genTextures, "glGenTextures");
    ok &= Find(*backend, f.deleteTextures, "glDeleteTextures");
    ok &= Find(*backend, f.isTexture, "glIsTexture");
    ok &= Find(*backend, f.bindTexture, "glBindTexture");
    ok &= Find(*backend, f.texParameteri, "glTexParameteri");
    ok &= Find(*backend, f.texParameterf, "glTexParameterf");
    ok &= Find(*backend, f.texImage2D, "glTexImage2D");
    ok &= Find(*backend, f.texSubImage2D, "glTexSubImage2D");
    ok &= Find(*backend, f.compressedTexImage2D, "glCompressedTexImage2D");
    ok &= Find(*backend, f.copyTexSubImage2D, "glCopyTexSubImage2D");
    ok &= Find(*backend, f.texEnvi, "glTexEnvi");
    ok &= Find(*backend, f.texEnvf, "glTexEnvf");
    ok &= Find(*backend, f.texEnvfv, "glTexEnvfv");
    ok &= Find(*backend, f.vertexPointer, "glVertexPointer");
    ok &= Find(*backend, f.normalPointer, "glNormalPointer");
    ok &= Find(*backend, f.colorPointer, "glColorPointer");
    ok &= Find(*backend, f.texCoordPointer, "glTexCoordPointer");
    ok &= Find(*backend, f.drawArrays, "glDrawArrays");
    ok &= Find(*backend, f.drawElements, "glDrawElements");
    ok &= Find(*backend, f.genBuffers, "glGenBuffers");
    ok &= Find(*backend, f.deleteBuffers, "glDeleteBuffers");
    ok &= Find(*backend, f.bindBuffer, "glBindBuffer");
    ok &= Find(*backend, f.bufferData, "glBufferData");
    ok &= Find(*backend, f.bufferSubData, "glBufferSubData");
    ok &= Find(*backend, f.flush, "glFlush");
    ok &= Find(*backend, f.finish, "glFinish");
    // From here on the results are dropped: a missing function leaves its entry null without
    // making the load fail. Moving one of these into the required group would turn away drivers
    // that lack that extension.
    Find(*backend, f.genVertexArrays, "glGenVertexArraysOES");
    Find(*backend, f.bindVertexArray, "glBindVertexArrayOES");
    Find(*backend, f.deleteVertexArrays, "glDeleteVertexArraysOES");
    Find(*backend, f.generateMipmap, "glGenerateMipmapOES");
    Find(*backend, f.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    Find(*backend, f.resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    Find(*backend, f.discardFramebuffer, "glDiscardFramebufferEXT");
    return ok;
}

// Fetch the table again after an install; a reference obtained earlier still refers to the table
// that was active then.
const GLESFunctions& GetGLESFunctions()
{
    return *g_Active;
}

// Lets the functions of an installed table forward to the driver without calling themselves
// through the active table.
const GLESFunctions& GetDriverGLESFunctions()
{
    return g_Functions;
}

// Only the pointer is kept, so later changes to the caller's table take effect at once. The
// driver's table is not touched, and passing null needs no new load.
void InstallGLESFunctions(const GLESFunctions* table)
{
    g_Active = table ? table : &g_Functions;
}

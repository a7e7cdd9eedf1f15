#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Host/HostGL.h"

namespace
{
GLESFunctions g_Functions = {};

template<class F>
bool Find(HostGLBackend& backend, F& entry, const char* name)
{
    entry = reinterpret_cast<F>(backend.GetProcAddress(name));
    return entry != nullptr;
}
}

bool LoadGLESFunctions()
{
    HostGLBackend* backend = HostGetGLBackend();
    if (!backend)
        return false;
    GLESFunctions& f = g_Functions;
    bool ok = true;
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
    ok &= Find(*backend, f.getIntegerv, "glGetIntegerv");
    ok &= Find(*backend, f.getError, "glGetError");
    ok &= Find(*backend, f.getString, "glGetString");
    ok &= Find(*backend, f.viewport, "glViewport");
    ok &= Find(*backend, f.pixelStorei, "glPixelStorei");
    ok &= Find(*backend, f.readPixels, "glReadPixels");
    ok &= Find(*backend, f.clearColor, "glClearColor");
    ok &= Find(*backend, f.clear, "glClear");
    Find(*backend, f.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    Find(*backend, f.resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    Find(*backend, f.discardFramebuffer, "glDiscardFramebufferEXT");
    return ok;
}

const GLESFunctions& GetGLESFunctions()
{
    return g_Functions;
}

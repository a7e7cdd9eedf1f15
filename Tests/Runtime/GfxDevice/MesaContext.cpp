/*
 * Sets up a driver context and an offscreen framebuffer to draw into. The constructor works in a
 * fixed order: backend, current context, the driver's function table, then a colour and a depth
 * renderbuffer attached to one framebuffer. A step that fails leaves its reason in m_Error and
 * m_Ready false, and the destructor copes with a setup that stopped early.
 */
#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"

#include <GLES/glext.h>

MesaContext::MesaContext(int width, int height)
{
    if (!m_Backend.Initialize(m_Error))
        return;
    m_Context = m_Backend.CreateContext(1);
    if (!m_Context || !m_Backend.MakeCurrent(m_Context))
    {
        m_Error = "no OpenGL ES 1 context";
        return;
    }
    HostSetGLBackend(&m_Backend);
    if (!LoadGLESFunctions())
    {
        m_Error = "the driver lacks entry points";
        return;
    }
    const GLESFunctions& gl = GetDriverGLESFunctions();
    gl.genRenderbuffers(1, &m_Color);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_Color);
    gl.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    gl.genRenderbuffers(1, &m_Depth);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_Depth);
    gl.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
    gl.genFramebuffers(1, &m_Framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_Framebuffer);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_Color);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_Depth);
    gl.viewport(0, 0, width, height);
    m_Ready = gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    if (!m_Ready)
        m_Error = "the test framebuffer is incomplete";
}

MesaContext::~MesaContext()
{
    if (m_Context)
    {
        const GLESFunctions& gl = GetDriverGLESFunctions();
        // m_Framebuffer is still 0 if the constructor returned early, so the table is called only
        // after it was loaded.
        if (m_Framebuffer && gl.deleteFramebuffers)
        {
            gl.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
            gl.deleteFramebuffers(1, &m_Framebuffer);
            gl.deleteRenderbuffers(1, &m_Color);
            gl.deleteRenderbuffers(1, &m_Depth);
        }
        m_Backend.DestroyContext(m_Context);
    }
    // Done after a failed setup too: m_Backend is a member, so the global pointer to it must not
    // outlive this object.
    HostSetGLBackend(nullptr);
}

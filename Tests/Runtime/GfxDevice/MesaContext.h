#pragma once
#include "Host/EGL/HostEGL.h"

#include <string>

// A current OpenGL ES 1.1 context on Mesa's surfaceless platform with the driver's GL
// table loaded, and a framebuffer of the given size to draw into.
class MesaContext
{
public:
    MesaContext(int width = 32, int height = 32);
    ~MesaContext();
    MesaContext(const MesaContext&) = delete;
    MesaContext& operator=(const MesaContext&) = delete;

    bool IsReady() const { return m_Ready; }
    const std::string& Error() const { return m_Error; }
    unsigned Framebuffer() const { return m_Framebuffer; }

private:
    HostEGLBackend m_Backend;
    HostGLContext* m_Context = nullptr;
    unsigned m_Framebuffer = 0;
    unsigned m_Color = 0;
    unsigned m_Depth = 0;
    bool m_Ready = false;
    std::string m_Error;
};

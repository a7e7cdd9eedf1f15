/*
 * Fills the capability record that the rest of the device consults before choosing formats,
 * texture units and render targets. InitGraphicsCaps mixes fixed values with answers from the
 * driver: integer limits, names in the extension string, and two live probes that create small GL
 * objects and delete them again. It therefore needs a current GL context, and it should run before
 * code that reads the limits through GetGraphicsCaps, which hands out one shared record.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>

namespace
{
GraphicsCaps g_Caps;


GLint QueryInteger(const GLESFunctions& gl, GLenum name, GLint fallback)
{
    // A GL query that fails writes nothing, so the fallback survives an enum the driver does not
    // know.
    GLint value = fallback;
    gl.getIntegerv(name, &value);
    return value;
}

// Mesa names the vertex-array-object extension on OpenGL ES 1.1 but answers its entry
// points with stubs that only raise an error; an object that cannot be made counts as no
// extension.
bool VertexArrayObjectsWork(const GLESFunctions& gl)
{
    if (!gl.genVertexArrays || !gl.bindVertexArray || !gl.deleteVertexArrays || !gl.getError)
        return false;
    // Errors raised by earlier calls are drained first, or one of them would be blamed on
    // genVertexArrays below. The limit of 16 keeps this from looping forever where getError never
    // reports a clean state.
    for (int i = 0; i < 16 && gl.getError() != GL_NO_ERROR; ++i)
    {
    }
    GLuint name = 0;
    gl.genVertexArrays(1, &name);
    const bool made = gl.getError() == GL_NO_ERROR && name != 0;
    if (made)
        gl.deleteVertexArrays(1, &name);
    return made;
}

// Whether an 8x8 texture of the format can be rendered into with a 16-bit depth buffer.
void ProbeRenderTextureFormats(const GLESFunctions& gl, GraphicsCaps& caps)
{
    // The bindings are remembered because the probe replaces them; the framebuffer in use at this
    // point may be the window's own and need not be 0.
    const GLint previousFramebuffer = QueryInteger(gl, GL_FRAMEBUFFER_BINDING_OES, 0);
    const GLint previousRenderbuffer = QueryInteger(gl, GL_RENDERBUFFER_BINDING_OES, 0);
    GLuint framebuffer = 0, depth = 0, texture = 0;
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    gl.genRenderbuffers(1, &depth);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, depth);
    gl.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
    gl.genTextures(1, &texture);

    struct Candidate
    {
        GLenum format;
        GLenum type;
        int renderTextureFormat;
    };
    const Candidate candidates[] = {{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kRTFormatRGB565},
                                    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, kRTFormatARGB4444},
                                    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, kRTFormatARGB1555}};
    for (const Candidate& candidate : candidates)
    {
        gl.enable(GL_TEXTURE_2D);
        gl.bindTexture(GL_TEXTURE_2D, texture);
        // The default minification filter expects mipmaps, and only level 0 is supplied, so the
        // texture would be incomplete without this.
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.texImage2D(GL_TEXTURE_2D, 0, GLint(candidate.format), 8, 8, 0, candidate.format, candidate.type, nullptr);
        gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth);
        // The answer covers the colour format together with the 16-bit depth buffer. The same
        // texture is given new storage on each pass, so one result does not depend on the previous
        // format.
        caps.supportsRenderTextureFormat[candidate.renderTextureFormat] =
            gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        gl.bindTexture(GL_TEXTURE_2D, 0);
    }

    // Detaching acts on the bound framebuffer, so it has to come before the previous one is bound
    // again.
    gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previousFramebuffer));
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, GLuint(previousRenderbuffer));
    gl.deleteFramebuffers(1, &framebuffer);
    gl.deleteRenderbuffers(1, &depth);
    gl.deleteTextures(1, &texture);
}
}

GraphicsCaps& GetGraphicsCaps()
{
    return g_Caps;
}

void InitGraphicsCaps(GraphicsCaps& caps)
{
    const GLESFunctions& gl = GetGLESFunctions();
    // Starts from a default record, so a second call keeps no support flags from the first.
    caps = GraphicsCaps{};
    caps.deviceName = "OpenGLES";
    caps.vendor = "POWERVR";
    caps.renderer = "MBXlite";
    caps.deviceVersion = "MBXlite";
    caps.vendorID = 0;
    caps.rendererID = 0;

    const char* extensions = gl.getString ? reinterpret_cast<const char*>(gl.getString(GL_EXTENSIONS)) : nullptr;
    if (extensions)
        ConsolePrintf("%s", extensions);
    else
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure");
    ConsolePrintf("\n");
    auto has = [extensions](const char* name) { return ExtensionStringHas(extensions, name); };

    caps.shaderLevel = 6;
    caps.videoMemoryMB = 24.0f;
    caps.maxLights = 8;

    caps.hasAnisoFilter = has("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        GLfloat anisotropy = 1.0f;
        // Queried only when the extension is named, since the enum belongs to it; otherwise the
        // level stays 1.
        gl.getFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        caps.maxAnisoLevel = int(anisotropy);
    }
    // A driver reporting 16 units is cut to 8, because an immediate-mode vertex has coordinates
    // for units 0 to 7 only.
    caps.maxTexUnits = std::clamp(int(QueryInteger(gl, GL_MAX_TEXTURE_UNITS, 1)), 1, 8);
    caps.maxTextureSize = QueryInteger(gl, GL_MAX_TEXTURE_SIZE, 1024);
    caps.maxRenderTextureSize = QueryInteger(gl, GL_MAX_RENDERBUFFER_SIZE_OES, 1024);
    caps.maxTexParamsOfGpuProgram = 0;

    caps.hasMipLevelBias = has("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = has("GL_APPLE_texture_max_level");
    caps.hasVertexPrograms = false;
    caps.canCompressTexturesOnLoad = false;
    // The name alone is not enough: the probe runs only if the extension is listed, and both must
    // succeed.
    caps.hasVertexArrayObject = has("GL_OES_vertex_array_object") && VertexArrayObjectsWork(gl);

    bool* formats = caps.supportsTextureFormat;
    formats[kTexFormatAlpha8] = formats[kTexFormatARGB4444] = formats[kTexFormatRGB24] = formats[kTexFormatRGBA32] = true;
    formats[kTexFormatRGB565] = true;
    const bool s3tc = has("GL_EXT_texture_compression_s3tc");
    // The s3tc extension covers all three DXT formats, while the dxt1 one adds DXT1 alone.
    formats[kTexFormatDXT1] = s3tc || has("GL_EXT_texture_compression_dxt1");
    formats[kTexFormatDXT3] = formats[kTexFormatDXT5] = s3tc;
    const bool pvrtc = has("GL_IMG_texture_compression_pvrtc");
    // Relies on the PVRTC values lying next to each other in the enum; a format inserted between
    // them would be marked as well.
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        formats[format] = pvrtc;
    formats[kTexFormatETC_RGB4] = has("GL_OES_compressed_ETC1_RGB8_texture");

    // These two are set without a test; the three 16-bit colour formats get their flags from the
    // probe.
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    ProbeRenderTextureFormats(gl, caps);

    // Any nonzero value makes SizeAllowed accept render textures whose sides are not powers of
    // two.
    caps.npotRenderTextures = 1;
    caps.hasRenderToTexture = true;
    caps.hasRenderTextureMipGeneration = false;
    caps.swapColorBytes = false;
}

#pragma once
#include <string>

// What the device can do, filled once from the driver before the device is made.
struct GraphicsCaps
{
    std::string deviceName;
    std::string vendor;
    std::string renderer;
    std::string deviceVersion;
    int vendorID = 0;
    int rendererID = 0;
    int shaderLevel = 0;
    float videoMemoryMB = 0.0f;
    int maxLights = 0;
    int maxAnisoLevel = 1;
    int maxTexParamsOfGpuProgram = 0;
    int maxTexUnits = 1;
    int maxTextureSize = 1024;
    int maxRenderTextureSize = 1024;

    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasVertexPrograms = false;
    bool canCompressTexturesOnLoad = false;
    bool hasRenderToDepthTexture = false;
    bool hasRenderToDepthFormat1Texture = false;
    bool hasRenderToDepthFormat3Texture = false;
    bool depthTexturesUnusable = false;

    enum
    {
        kTextureFormatCount = 35,
        kRenderTextureFormatCount = 8
    };
    bool supportsTextureFormat[kTextureFormatCount] = {};
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {};

    bool hasCubeMaps = false;
    bool has3DTextures = false;
    int npotRenderTextures = 0;
    bool hasRenderToTexture = false;
    bool hasRenderTextureMipGeneration = false;
    bool hasVertexArrayObject = false;
    bool swapColorBytes = false;
};

GraphicsCaps& GetGraphicsCaps();

// Reads the driver through the active GL table into caps (the context must be current).
void InitGraphicsCaps(GraphicsCaps& caps);

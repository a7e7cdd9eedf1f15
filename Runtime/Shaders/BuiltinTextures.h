#pragma once

class Texture2D;

// The textures the engine generates once: the built-in texture slots' white, black, red,
// gray, ramp and bump textures, the halo falloff, the light attenuation ramp and the
// defaults that texture properties without a texture sample. Made by CreateBuiltinTextures
// (the render settings call it when they first initialise); a second call does nothing.
// They live to the end of the process.
void CreateBuiltinTextures();
bool AreBuiltinTexturesCreated();
// Binds the made textures to their built-in slots again (after the shader system reset
// the built-in block), and makes them the texture environments' defaults.
void BindBuiltinTextures();

// Null before CreateBuiltinTextures.
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetHaloFalloffTexture();
Texture2D* GetLightAttenuationTexture();
// 0 before CreateBuiltinTextures.
int GetBlackTextureName();
// The GL name a texture of that dimension (0 to 6) defaults to: 0 for none and 1D, the
// default 2D for 2D and any, the 3D and cube defaults only where the device has them.
int GetDefaultTextureForDimension(int dimension);

// The generators, by texel.
unsigned char HaloFalloffTexel(int x, int y, int width, int height);
float BuiltinLightAttenuation(float squaredNormalizedDistance);

using System;
using TolvuEngine;

namespace TolvuGraphicsTests
{
    // One use of a RenderTexture or Light member per case name; the C++ side prepares the
    // textures and lights and checks what reached the engine or came back.
    public static class LightingProbes
    {
        static string Describe(RenderTexture t)
        {
            return t.width + " " + t.height + " " + t.depth + " " + (int)t.format + " " + t.IsCreated();
        }

        public static object Run(string name, TolvuEngine.Object a, TolvuEngine.Object b)
        {
            RenderTexture texture = a as RenderTexture;
            Light light = a as Light;
            switch (name)
            {
                // Render textures.
                case "new 512 256 16": return Describe(new RenderTexture(512, 256, 16));
                case "depths":
                {
                    RenderTexture t = new RenderTexture(4, 4, 0);
                    string read = "";
                    foreach (int bits in new int[] { 1, 16, 17, 32, 0, -5 })
                    {
                        t.depth = bits;
                        read += t.depth + " ";
                    }
                    return read;
                }
                case "created width":
                {
                    RenderTexture t = new RenderTexture(64, 32, 0);
                    string read = t.Create() + " ";
                    t.width = 128;
                    read += t.width + " ";
                    t.Release();
                    t.width = 128;
                    return read + t.width + " " + t.IsCreated();
                }
                case "power of two 300":
                {
                    RenderTexture t = new RenderTexture(300, 300, 0);
                    string read = t.Create() + " ";
                    t.isPowerOfTwo = true;
                    return read + t.isPowerOfTwo + " " + t.IsCreated();
                }
                case "cube 256 128":
                {
                    RenderTexture t = new RenderTexture(256, 128, 0);
                    t.isCubemap = true;
                    t.isPowerOfTwo = true;
                    return t.Create();
                }
                case "disabled":
                {
                    RenderTexture t = new RenderTexture(64, 64, 0);
                    RenderTexture.enabled = false;
                    string read = t.Create() + " ";
                    RenderTexture.active = t;
                    read += (RenderTexture.active == null) + " " + RenderTexture.enabled;
                    RenderTexture.enabled = true;
                    return read;
                }
                case "release active":
                {
                    RenderTexture t = new RenderTexture(64, 64, 0);
                    RenderTexture.active = t;
                    string read = (RenderTexture.active == t) + " ";
                    t.Release();
                    return read + (RenderTexture.active == null) + " " + t.IsCreated();
                }
                case "temporaries":
                {
                    RenderTexture first = RenderTexture.GetTemporary(256, 256);
                    RenderTexture second = RenderTexture.GetTemporary(256, 256);
                    string read = (first != second) + " ";
                    RenderTexture.ReleaseTemporary(first);
                    RenderTexture third = RenderTexture.GetTemporary(256, 256);
                    read += (third == first) + " ";
                    RenderTexture.ReleaseTemporary(second);
                    RenderTexture.ReleaseTemporary(third);
                    RenderTexture.ReleaseTemporary(null);
                    return read + first.width + " " + first.depth;
                }
                case "release not temporary": RenderTexture.ReleaseTemporary(new RenderTexture(8, 8, 0)); return null;
                case "texel offset": return new RenderTexture(8, 8, 0).GetTexelOffset();

                // Lights.
                case "clamps":
                {
                    string read = "";
                    light.intensity = 9; read += light.intensity + " ";
                    light.intensity = -1; read += light.intensity + " ";
                    light.range = -5; read += light.range + " ";
                    light.range = 0; read += light.range + " ";
                    light.spotAngle = 0.5f; read += light.spotAngle + " ";
                    light.spotAngle = 200; read += light.spotAngle + " ";
                    light.shadowBias = 20; read += light.shadowBias + " ";
                    light.spotAngle = 30; read += light.shadowBias;
                    return read;
                }
                case "cookie": light.cookie = b as Texture; return light.cookie;
                case "cookie twice after bias":
                    light.cookie = b as Texture;
                    light.shadowBias = 20;
                    light.cookie = b as Texture;
                    return light.shadowBias;
                case "color": light.color = new Color(0.1f, 0.2f, 0.3f, 0.4f); return light.color;
                case "shadows": light.shadows = LightShadows.Soft; return (int)light.shadows;
                case "GetLights 31": return Light.GetLights(LightType.Point, 31);
                case "GetLights 0": return Light.GetLights(LightType.Point, 0);
                case "GetLights 40": return Light.GetLights(LightType.Point, 40);
                case "GetLights -1": return Light.GetLights(LightType.Point, -1);
                case "GetLights spot": return Light.GetLights(LightType.Spot, 0);
            }
            throw new ArgumentException(name);
        }
    }
}

namespace TolvuGraphicsTests
{
    // Uses of RenderSettings, QualitySettings and LightmapSettings by case name.
    public static class SettingsProbes
    {
        public static object Run(string name, TolvuEngine.Object a)
        {
            switch (name)
            {
                case "currentLevel 9": QualitySettings.currentLevel = (QualityLevel)9; return (int)QualitySettings.currentLevel;
                case "currentLevel -1": QualitySettings.currentLevel = (QualityLevel)(-1); return (int)QualitySettings.currentLevel;
                case "IncreaseLevel": QualitySettings.IncreaseLevel(); return (int)QualitySettings.currentLevel;
                case "DecreaseLevel": QualitySettings.DecreaseLevel(); return (int)QualitySettings.currentLevel;
                case "shadowCascades":
                {
                    string read = "";
                    foreach (int n in new int[] { 3, 0, 8, 1, 2, 4 })
                    {
                        QualitySettings.shadowCascades = n;
                        read += QualitySettings.shadowCascades + " ";
                    }
                    return read;
                }
                case "maxQueuedFrames":
                {
                    string read = "";
                    foreach (int n in new int[] { 20, -5, 0, 3 })
                    {
                        QualitySettings.maxQueuedFrames = n;
                        read += QualitySettings.maxQueuedFrames + " ";
                    }
                    return read;
                }
                case "pixelLightCount": QualitySettings.pixelLightCount = 6; return Light.pixelLightCount;
                case "fog false": RenderSettings.fogMode = FogMode.ExponentialSquared; RenderSettings.fog = false; return (int)RenderSettings.fogMode;
                case "fog true": RenderSettings.fog = true; return (int)RenderSettings.fogMode;
                case "skybox=": RenderSettings.skybox = a as Material; return RenderSettings.skybox;
                case "ambientLight": RenderSettings.ambientLight = new Color(0.5f, 0.25f, 1, 0.75f); return RenderSettings.ambientLight;
                case "lightmaps twice":
                {
                    LightmapData[] first = LightmapSettings.lightmaps;
                    LightmapData[] second = LightmapSettings.lightmaps;
                    return (first != second) + " " + first.Length + " " + (first[0].lightmap == second[0].lightmap) + " "
                           + (first[0].lightmap != null) + " " + (first[0].indirectLightmap == null);
                }
                case "lightmaps null": LightmapSettings.lightmaps = null; return null;
                case "lightmaps with null element":
                {
                    LightmapData entry = new LightmapData();
                    entry.directLightmap = a as Texture2D;
                    LightmapSettings.lightmaps = new LightmapData[] { entry, null };
                    return null;
                }
                case "lightmaps=":
                {
                    LightmapData entry = new LightmapData();
                    entry.directLightmap = a as Texture2D;
                    LightmapData other = new LightmapData();
                    LightmapSettings.lightmaps = new LightmapData[] { entry, other };
                    return (entry.lightmap == a) + "";
                }
            }
            throw new ArgumentException(name);
        }
    }
}

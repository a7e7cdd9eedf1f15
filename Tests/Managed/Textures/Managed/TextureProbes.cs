using System;
using TolvuEngine;

namespace TolvuTextureTests
{
    // One managed member use per case name; the C++ tables prepare the engine textures, run a
    // case against a target and check what reached the engine or came back.
    public static class Probes
    {
        static Color[] Fill(int count, Color color)
        {
            Color[] colors = new Color[count];
            for (int i = 0; i < count; ++i)
                colors[i] = color;
            return colors;
        }

        // Colours that survive bytes: i / 255 in each channel.
        static Color[] Ramp(int count)
        {
            Color[] colors = new Color[count];
            for (int i = 0; i < count; ++i)
                colors[i] = new Color(i / 255f, (2 * i) / 255f, (255 - i) / 255f, (100 + i) / 255f);
            return colors;
        }

        public static object Run(string name, TolvuEngine.Object target, byte[] data)
        {
            Texture2D tex = target as Texture2D;
            Cubemap cube = target as Cubemap;
            Color green = new Color(0, 1, 0, 1);
            switch (name)
            {
                // --- Texture ---------------------------------------------------------------
                case "masterTextureLimit=": Texture.masterTextureLimit = 1; return null;
                case "masterTextureLimit": return Texture.masterTextureLimit;
                case "anisotropicFiltering=": Texture.anisotropicFiltering = AnisotropicFiltering.ForceEnable; return null;
                case "anisotropicFiltering": return (int)Texture.anisotropicFiltering;
                case "width": return tex.width;
                case "height": return tex.height;
                case "filterMode=": tex.filterMode = FilterMode.Point; return null;
                case "filterMode": return (int)tex.filterMode;
                case "anisoLevel=": tex.anisoLevel = 7; return null;
                case "anisoLevel": return tex.anisoLevel;
                case "wrapMode=": tex.wrapMode = TextureWrapMode.Clamp; return null;
                case "wrapMode": return (int)tex.wrapMode;
                case "mipMapBias=": tex.mipMapBias = -0.5f; return null;
                case "mipMapBias": return tex.mipMapBias;
                case "texelSize": return tex.texelSize;
                case "GetNativeTextureID": return tex.GetNativeTextureID();

                // --- Texture2D -------------------------------------------------------------
                case "new(w,h)": return new Texture2D(256, 64);
                case "new(w,h,format,mipmap)": return new Texture2D(16, 8, TextureFormat.RGB24, false);
                case "mipmapCount": return new Texture2D(256, 64).mipmapCount;
                case "format": return (int)tex.format;
                case "SetPixel": tex.SetPixel(2, 1, new Color(1, 0, 0.2f, 1)); return null;
                case "GetPixel": return tex.GetPixel(3, 2);
                case "GetPixelBilinear": return tex.GetPixelBilinear(1.5f / 8, 0);
                case "SetPixels(colors)": tex.SetPixels(Fill(32, green)); return null;
                case "SetPixels(colors,mip)": tex.SetPixels(Fill(8, green), 1); return null;
                case "SetPixels(x,y,w,h,colors)": tex.SetPixels(1, 3, 2, 1, Fill(2, green)); return null;
                case "SetPixels(x,y,w,h,colors,mip)": tex.SetPixels(0, 0, 2, 1, Fill(2, green), 1); return null;
                case "GetPixels()": return tex.GetPixels();
                case "GetPixels(mip)": return tex.GetPixels(1);
                case "GetPixels(x,y,w,h)": return tex.GetPixels(1, 1, 2, 2);
                case "GetPixels(x,y,w,h,mip)": return tex.GetPixels(0, 1, 2, 1, 1);
                case "LoadImage": return tex.LoadImage(data);
                case "Apply()": tex.Apply(); return null;
                case "Apply(false)": tex.Apply(false); return null;
                case "Apply(false,true)": tex.Apply(false, true); return null;
                case "Resize(w,h,format,mipmap)": return tex.Resize(16, 16, TextureFormat.RGB24, true);
                case "Resize(w,h)": return tex.Resize(2, 2);
                case "Compress": tex.Compress(true); return (int)tex.format;
                case "PackTextures(2)":
                case "PackTextures(3)":
                case "PackTextures(4)":
                {
                    Texture2D a = new Texture2D(4, 4, TextureFormat.ARGB32, false);
                    Texture2D b = new Texture2D(8, 8, TextureFormat.ARGB32, false);
                    a.SetPixels(Fill(16, green));
                    b.SetPixels(Fill(64, new Color(0, 0, 1, 1)));
                    Texture2D[] inputs = new Texture2D[] { a, b };
                    if (name == "PackTextures(2)") return tex.PackTextures(inputs, 0);
                    if (name == "PackTextures(3)") return tex.PackTextures(inputs, 0, 8);
                    return tex.PackTextures(inputs, 0, 2048, true);
                }
                case "ReadPixels(3)": tex.ReadPixels(new Rect(10, 20, 4, 2), 1, 1); return null;
                case "ReadPixels(4)": tex.ReadPixels(new Rect(10.9f, 20.5f, 100.99f, 50.2f), 0, 0, false); return null;
                case "EncodeToPNG": return tex.EncodeToPNG();

                // --- Cubemap ---------------------------------------------------------------
                case "Cubemap new": return new Cubemap(8, TextureFormat.RGB24, false);
                case "Cubemap format": return (int)cube.format;
                case "Cubemap SetPixel": cube.SetPixel(CubemapFace.NegativeY, 1, 2, green); return null;
                case "Cubemap GetPixel": return cube.GetPixel(CubemapFace.PositiveZ, 3, 1);
                case "Cubemap GetPixels(face)": return cube.GetPixels(CubemapFace.NegativeX);
                case "Cubemap GetPixels(face,mip)": return cube.GetPixels(CubemapFace.NegativeX, 1);
                case "Cubemap SetPixels(colors,face)": cube.SetPixels(Fill(16, green), CubemapFace.NegativeZ); return null;
                case "Cubemap SetPixels(colors,face,mip)": cube.SetPixels(Fill(4, green), CubemapFace.PositiveX, 1); return null;
                case "Cubemap Apply()": cube.Apply(); return null;
                case "Cubemap Apply(false)": cube.Apply(false); return null;

                // --- Refusals and edges ----------------------------------------------------
                case "new(10001,1)": return new Texture2D(10001, 1, TextureFormat.RGB24, false);
                case "new(1,-1)": return new Texture2D(1, -1, TextureFormat.RGB24, false);
                case "new(4,4,bad format)": return new Texture2D(4, 4, (TextureFormat)99, false);
                case "new(10000,1)": return new Texture2D(10000, 1, TextureFormat.Alpha8, false).width;
                case "Cubemap new(10001)": return new Cubemap(10001, TextureFormat.RGB24, false);
                case "width=": tex.width = 5; return null;
                case "height=": tex.height = 5; return null;
                case "GetPixels overflowing": return tex.GetPixels(0, 0, 65536, 65536, 0);
                case "GetPixels 0 wide": return tex.GetPixels(0, 0, 0, 5, 0).Length;
                case "GetPixels negative": return tex.GetPixels(0, 0, -2, 3, 0).Length;
                case "SetPixels(colors,7)": tex.SetPixels(Fill(2, green), 7); return null;
                case "SetPixels null": tex.SetPixels(0, 0, 2, 2, null, 0); return null;
                case "LoadImage null": return tex.LoadImage(null);
                case "PackTextures with null and unreadable":
                {
                    Texture2D good = new Texture2D(4, 4, TextureFormat.ARGB32, false);
                    Texture2D locked = new Texture2D(4, 4, TextureFormat.ARGB32, false);
                    locked.Apply(false, true);
                    return tex.PackTextures(new Texture2D[] { null, locked, good }, 0);
                }
            }
            throw new ArgumentException("no case " + name);
        }

        // Whole-array round trip through bytes; the number of colours that came back different.
        public static int PixelArraysRoundTrip(int width, int height, TextureFormat format)
        {
            Texture2D tex = new Texture2D(width, height, format, false);
            Color[] colors = Ramp(width * height);
            tex.SetPixels(colors);
            tex.Apply();
            Color[] back = tex.GetPixels();
            int wrong = back.Length == colors.Length ? 0 : 1000;
            for (int i = 0; i < colors.Length && i < back.Length; ++i)
            {
                Color d = new Color(back[i].r - colors[i].r, back[i].g - colors[i].g, back[i].b - colors[i].b,
                                    format == TextureFormat.RGB24 ? 0 : back[i].a - colors[i].a);
                if (Math.Abs(d.r) > 1e-4 || Math.Abs(d.g) > 1e-4 || Math.Abs(d.b) > 1e-4 || Math.Abs(d.a) > 1e-4)
                    ++wrong;
            }
            TolvuEngine.Object.DestroyImmediate(tex);
            return wrong;
        }

        // The image's size and its pixels read back by the script, row by row from the bottom.
        public static Color[] LoadedPixels(byte[] png, int[] size)
        {
            Texture2D tex = new Texture2D(1, 1);
            bool loaded = tex.LoadImage(png);
            size[0] = tex.width;
            size[1] = tex.height;
            size[2] = (int)tex.format;
            size[3] = loaded ? 1 : 0;
            Color[] pixels = new Color[tex.width * tex.height];
            for (int y = 0; y < tex.height; ++y)
                for (int x = 0; x < tex.width; ++x)
                    pixels[y * tex.width + x] = tex.GetPixel(x, y);
            return pixels;
        }

        // A 3x2 texture of the ramp encoded, then loaded into a second texture by the script.
        public static byte[] EncodedRamp(TextureFormat format, Color[] decoded)
        {
            Texture2D tex = new Texture2D(3, 2, format, false);
            tex.SetPixels(Ramp(6));
            byte[] png = tex.EncodeToPNG();
            Texture2D back = new Texture2D(1, 1);
            back.LoadImage(png);
            Color[] pixels = back.GetPixels();
            for (int i = 0; i < pixels.Length && i < decoded.Length; ++i)
                decoded[i] = pixels[i];
            return png;
        }
    }
}

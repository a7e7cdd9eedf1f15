using System;
using TolvuEngine;

namespace TolvuGraphicsTests
{
    // One use of a Renderer or Material member per case name; the C++ side prepares the
    // renderers and materials and checks what reached the engine or came back.
    public static class MaterialProbes
    {
        public static object RunRenderer(string name, Renderer renderer, TolvuEngine.Object other)
        {
            switch (name)
            {
                case "material": return renderer.material;
                case "sharedMaterial": return renderer.sharedMaterial;
                case "materials": return renderer.materials;
                case "sharedMaterials": return renderer.sharedMaterials;
                case "material=": renderer.material = other as Material; return null;
                case "sharedMaterials=null": renderer.sharedMaterials = null; return null;
                case "sharedMaterials=empty": renderer.sharedMaterials = new Material[0]; return null;
                case "sharedMaterials=other,null":
                    renderer.sharedMaterials = new Material[] { other as Material, null }; return null;
                case "enabled": return renderer.enabled;
                case "enabled=false": renderer.enabled = false; return null;
                case "isVisible": return renderer.isVisible;
                case "lightmapIndex=255": renderer.lightmapIndex = 255; return renderer.lightmapIndex;
                case "lightmapIndex=256": renderer.lightmapIndex = 256; return renderer.lightmapIndex;
                case "Render 0": renderer.Render(0); return null;
                case "material.color=": renderer.material.color = new Color(0.25f, 0.5f, 0.75f, 1); return null;
            }
            throw new ArgumentException(name);
        }

        public static object RunMaterial(string name, Material material, TolvuEngine.Object other)
        {
            switch (name)
            {
                case "color": return material.color;
                case "color=": material.color = new Color(0.1f, 0.2f, 0.3f, 0.4f); return material.color;
                case "SetColor,GetVector": material.SetColor("_Tint", new Color(1, 2, 3, 4)); return material.GetVector("_Tint");
                case "SetFloat,GetFloat": material.SetFloat("_Shininess", 0.625f); return material.GetFloat("_Shininess");
                case "GetFloat unknown": return material.GetFloat("_Nothing");
                case "HasProperty unknown": return material.HasProperty("_Nothing");
                case "HasProperty after SetFloat": material.SetFloat("_Glow", 2); return material.HasProperty("_Glow");
                case "GetTextureScale unknown": return material.GetTextureScale("_Nothing");
                case "GetTextureOffset unknown": return material.GetTextureOffset("_Nothing");
                case "GetMatrix unknown": return material.GetMatrix("_Nothing");
                case "mainTexture unknown": return material.mainTexture;
                case "CopyPropertiesFromMaterial null": material.CopyPropertiesFromMaterial(null); return null;
                case "renderQueue=3000": material.renderQueue = 3000; return material.renderQueue;
                case "SetPass -1": return material.SetPass(-1);
                case "SetPass passCount": return material.SetPass(material.passCount);
                case "passCount": return material.passCount;
                case "new Material(material)": return new Material(material);
            }
            throw new ArgumentException(name);
        }
    }
}

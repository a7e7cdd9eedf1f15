using System;
using TolvuEngine;

namespace TolvuGraphicsTests
{
    // One use of a Graphics, MaterialPropertyBlock, Material or Shader member per case name;
    // the C++ side prepares meshes, materials, textures and lights and checks what reached
    // the engine or the device.
    public static class DrawProbes
    {
        public static object Run(string name, TolvuEngine.Object a, TolvuEngine.Object b, TolvuEngine.Object c)
        {
            Mesh mesh = a as Mesh;
            Material material = b as Material;
            switch (name)
            {
                // Property blocks, their used bytes read by the C++ side.
                case "block 16 floats":
                {
                    MaterialPropertyBlock block = new MaterialPropertyBlock();
                    for (int i = 0; i < 16; ++i)
                        block.AddFloat("_F" + i, i);
                    return block;
                }
                case "block 17 floats":
                {
                    MaterialPropertyBlock block = new MaterialPropertyBlock();
                    for (int i = 0; i < 17; ++i)
                        block.AddFloat(Shader.PropertyToID("_F" + i), i);
                    return block;
                }
                case "block 2 matrices 2 floats vector":
                {
                    MaterialPropertyBlock block = new MaterialPropertyBlock();
                    block.AddMatrix("_M0", Matrix4x4.identity);
                    block.AddMatrix("_M1", Matrix4x4.identity);
                    block.AddFloat("_F0", 1);
                    block.AddFloat("_F1", 2);
                    block.AddVector("_V", new Vector4(1, 2, 3, 4));
                    return block;
                }
                case "block then color and float":
                {
                    MaterialPropertyBlock block = new MaterialPropertyBlock();
                    block.AddMatrix("_M0", Matrix4x4.identity);
                    block.AddMatrix("_M1", Matrix4x4.identity);
                    block.AddFloat("_F0", 1);
                    block.AddFloat("_F1", 2);
                    block.AddVector("_V", new Vector4(1, 2, 3, 4));
                    block.AddColor("_C", Color.red);
                    block.AddFloat("_F2", 3);
                    return block;
                }
                case "block cleared":
                {
                    MaterialPropertyBlock block = new MaterialPropertyBlock();
                    block.AddColor("_C", Color.red);
                    block.Clear();
                    block.AddFloat("_F", 5);
                    return block;
                }

                // One-frame meshes.
                case "DrawMesh layer 40":
                    Graphics.DrawMesh(mesh, new Vector3(1, 2, 3), Quaternion.identity, material, 40);
                    return null;
                case "DrawMesh layer 7 submesh 5":
                    Graphics.DrawMesh(mesh, Matrix4x4.identity, material, 7, null, 5);
                    return null;
                case "DrawMesh block changed after":
                {
                    MaterialPropertyBlock block = new MaterialPropertyBlock();
                    block.AddColor("_Color", new Color(0.25f, 0.5f, 0.75f, 1));
                    Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, material, 0, null, 1, block);
                    block.Clear();
                    block.AddColor("_Color", Color.white);
                    return null;
                }
                case "DrawMesh camera":
                    Graphics.DrawMesh(mesh, Matrix4x4.identity, material, 3, c as Camera);
                    return null;
                case "DrawMesh shadows off":
                    Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, material, 0, null, 0, null, false, false);
                    return null;
                case "DrawMesh matrix layer 9":
                {
                    Matrix4x4 m = Matrix4x4.identity;
                    m.m03 = 4;
                    Graphics.DrawMesh(mesh, m, material, 9);
                    return null;
                }
                case "DrawMesh null mesh":
                    Graphics.DrawMesh(null, Vector3.zero, Quaternion.identity, material, 0);
                    return null;

                // Meshes at once, after the material's pass was set up or not.
                case "SetPass 0": return material.SetPass(0);
                case "DrawMeshNow":
                    Graphics.DrawMeshNow(mesh, Vector3.zero, Quaternion.identity);
                    return null;
                case "DrawMeshNow 5":
                    Graphics.DrawMeshNow(mesh, Matrix4x4.identity, 5);
                    return null;
                case "DrawMeshNow 1":
                    Graphics.DrawMeshImmediate(mesh, Vector3.zero, Quaternion.identity, 1);
                    return null;
                case "DrawMeshNow null":
                    Graphics.DrawMeshNow(null, Matrix4x4.identity);
                    return null;

                // Textures in GUI space.
                case "DrawTexture":
                    Graphics.DrawTexture(new Rect(8, 8, 16, 16), c as Texture);
                    return null;
                case "DrawTexture dark":
                    Graphics.DrawTexture(new Rect(8, 8, 16, 16), c as Texture, new Rect(0, 0, 1, 1), 0, 0, 0, 0,
                                         new Color(0.25f, 0.25f, 0.25f, 0.5f));
                    return null;
                case "DrawTexture null":
                    Graphics.DrawTexture(new Rect(8, 8, 16, 16), null);
                    return null;

                // Blits to the screen.
                case "Blit -1": Graphics.Blit(c as Texture, null, material); return null;
                case "Blit 1": Graphics.Blit(c as Texture, null, material, 1); return null;
                case "Blit 2": Graphics.Blit(c as Texture, null, material, 2); return null;
                case "Blit null material": Graphics.Blit(c as Texture, null, null, 0); return null;
                case "Blit copy": Graphics.Blit(c as Texture, null); return null;
                case "BlitMultiTap null material":
                    Graphics.BlitMultiTap(c as Texture, null, null, new Vector2[] { Vector2.zero });
                    return null;
                case "BlitMultiTap no offsets": Graphics.BlitMultiTap(c as Texture, null, material, null); return null;

                // Lights by hand.
                case "SetupVertexLights light,null,light":
                    Graphics.SetupVertexLights(new Light[] { a as Light, null, c as Light });
                    return null;
                case "SetupVertexLights null": Graphics.SetupVertexLights(null); return null;

                // Materials and shaders.
                case "Lerp 2": material.Lerp(a as Material, c as Material, 2); return null;
                case "Lerp -1": material.Lerp(a as Material, c as Material, -1); return null;
                case "renderQueue 3000 then shader":
                    material.renderQueue = 3000;
                    material.shader = a as Shader;
                    return material.renderQueue;
                case "EnableKeyword twice":
                    Shader.EnableKeyword("TOLVU_TEST_TWICE");
                    Shader.EnableKeyword("TOLVU_TEST_TWICE");
                    return null;
                case "DisableKeyword":
                    Shader.DisableKeyword("TOLVU_TEST_TWICE");
                    return null;
                case "Find": return Shader.Find(" Diffuse");

                case "deviceName": return Graphics.deviceName == SystemInfo.graphicsDeviceName;
            }
            throw new ArgumentException(name);
        }
    }
}

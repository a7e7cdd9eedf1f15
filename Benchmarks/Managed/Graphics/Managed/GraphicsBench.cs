using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuGraphicsBench
{
    // Each loop makes 1000 calls. The Raw* calls are registered by the benchmark itself, raw
    // (no runtime wrapper) and with no conversion: they read the native pointer straight from
    // the wrapper and call the engine operation, the floors of the camera and material calls.
    public static class Loops
    {
        const int kCalls = 1000;
        static Camera cam;

        public static void Setup(Camera camera) { cam = camera; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern float RawFieldOfView(Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Ray RawScreenPointToRay(Camera camera, ref Vector3 position);

        public static float FieldOfView() { float s = 0; for (int i = 0; i < kCalls; ++i) s += cam.fieldOfView; return s; }
        public static float RawFieldOfViewLoop() { float s = 0; for (int i = 0; i < kCalls; ++i) s += RawFieldOfView(cam); return s; }

        public static float ScreenPointToRay()
        {
            float s = 0;
            Vector3 p = new Vector3(0, 0, 0);
            for (int i = 0; i < kCalls; ++i) { p.x = i % 320; p.y = i % 480; s += cam.ScreenPointToRay(p).direction.x; }
            return s;
        }
        public static float RawScreenPointToRayLoop()
        {
            float s = 0;
            Vector3 p = new Vector3(0, 0, 0);
            for (int i = 0; i < kCalls; ++i) { p.x = i % 320; p.y = i % 480; Vector3 copy = p; s += RawScreenPointToRay(cam, ref copy).direction.x; }
            return s;
        }

        static Material mat;
        static Mesh drawnMesh;

        public static void SetupDrawing(Material material, Mesh mesh) { mat = material; drawnMesh = mesh; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RawSetColor(Material material, string name, ref Color color);

        public static float SetColor()
        {
            Color c = new Color(0, 0.5f, 1, 1);
            for (int i = 0; i < kCalls; ++i) { c.r = i * 0.001f; mat.SetColor("_Color", c); }
            return c.r;
        }
        public static float RawSetColorLoop()
        {
            Color c = new Color(0, 0.5f, 1, 1);
            for (int i = 0; i < kCalls; ++i) { c.r = i * 0.001f; RawSetColor(mat, "_Color", ref c); }
            return c.r;
        }

        public static float DrawMeshes()
        {
            Matrix4x4 m = Matrix4x4.identity;
            for (int i = 0; i < kCalls; ++i) { m.m03 = i; Graphics.DrawMesh(drawnMesh, m, mat, 0); }
            return m.m03;
        }

        // 10,000 positions into a mesh and back out, one block copy each way.
        const int kMeshVertices = 10000;
        static Mesh vertexMesh;
        static Vector3[] vertexSource;

        public static float MeshVertices()
        {
            if (vertexMesh == null)
            {
                vertexMesh = new Mesh();
                vertexSource = new Vector3[kMeshVertices];
                for (int i = 0; i < kMeshVertices; ++i)
                    vertexSource[i] = new Vector3(i, 0, 0);
            }
            vertexSource[0].y += 1;
            vertexMesh.vertices = vertexSource;
            Vector3[] back = vertexMesh.vertices;
            return back[kMeshVertices - 1].x;
        }
    

        // 10,000 quad vertices through GL, the colour before each; tiny quads of one pixel.
        public static float ImmediateQuads()
        {
            GL.Begin(GL.QUADS);
            for (int i = 0; i < 10000; ++i)
            {
                GL.Color(new Color((i & 255) / 255.0f, 0.5f, 1, 1));
                float x = ((i >> 2) & 31) / 32.0f;
                GL.Vertex3(x + (((i & 1) ^ ((i >> 1) & 1)) * 0.03f), ((i >> 1) & 1) * 0.03f, 0);
            }
            GL.End();
            return 0;
        }

        static Plane[] testPlanes = GeometryUtility.FrustumPlanes(Matrix4x4.identity);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool RawTestPlanesAABB(Plane[] planes, ref Bounds bounds);

        public static float TestPlanes()
        {
            int n = 0;
            Bounds b = new Bounds(Vector3.zero, Vector3.one);
            for (int i = 0; i < kCalls; ++i) { b.center = new Vector3((i & 7) * 0.5f, 0, 0); if (GeometryUtility.TestPlanesAABB(testPlanes, b)) ++n; }
            return n;
        }
        public static float RawTestPlanesLoop()
        {
            int n = 0;
            Bounds b = new Bounds(Vector3.zero, Vector3.one);
            for (int i = 0; i < kCalls; ++i) { b.center = new Vector3((i & 7) * 0.5f, 0, 0); Bounds copy = b; if (RawTestPlanesAABB(testPlanes, ref copy)) ++n; }
            return n;
        }
    

        const int kParticleRecords = 10000;
        static ParticleEmitter recordEmitter;
        static Particle[] particleSource;

        // Sets the emitter's 10,000 particles and reads them back.
        public static float ParticleRecords()
        {
            if (recordEmitter == null)
            {
                recordEmitter = (ParticleEmitter)new GameObject("Bench Particles", typeof(EllipsoidParticleEmitter)).GetComponent(typeof(ParticleEmitter));
                particleSource = new Particle[kParticleRecords];
                for (int i = 0; i < kParticleRecords; ++i)
                {
                    particleSource[i].position = new Vector3(i, 0, 0);
                    particleSource[i].size = 1;
                    particleSource[i].rotation = i % 360;
                    particleSource[i].energy = 5;
                    particleSource[i].startEnergy = 5;
                    particleSource[i].color = new Color(1, 0.5f, 0.25f, 1);
                }
            }
            particleSource[0].size += 1;
            recordEmitter.particles = particleSource;
            Particle[] back = recordEmitter.particles;
            return back[kParticleRecords - 1].energy;
        }
    

        // One steady frame's requests of the temporary pool: two textures, both given back.
        public static float TemporaryTextureFrame()
        {
            RenderTexture a = RenderTexture.GetTemporary(256, 256);
            RenderTexture b = RenderTexture.GetTemporary(256, 256);
            RenderTexture.ReleaseTemporary(a);
            RenderTexture.ReleaseTemporary(b);
            return 0;
        }
    }
}

using System.Runtime.InteropServices;

namespace TolvuEngine
{
    public enum ParticleRenderMode
    {
        Billboard = 0,
        Stretch = 3,
        SortedBillboard = 2,
        HorizontalBillboard = 4,
        VerticalBillboard = 5,
        StretchForward = 1
    }

    // One live particle as scripts see it: angles in degrees, the colour as four floats. Arrays
    // of it cross to the engine in this exact layout (15 floats).
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Particle
    {
        private Vector3 m_Position;
        private Vector3 m_Velocity;
        private float m_Size;
        private float m_Rotation;
        private float m_AngularVelocity;
        private float m_Energy;
        private float m_StartEnergy;
        private Color m_Color;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
        public float energy { get { return m_Energy; } set { m_Energy = value; } }
        public float startEnergy { get { return m_StartEnergy; } set { m_StartEnergy = value; } }
        public float size { get { return m_Size; } set { m_Size = value; } }
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
    }

    // What Emit with a position hands the engine, zero-filled and then filled field by field.
    [StructLayout(LayoutKind.Sequential)]
    internal struct InternalEmitParticleArguments
    {
        public Vector3 pos;
        public Vector3 velocity;
        public float size;
        public float energy;
        public Color color;
        public float rotation;
        public float angularVelocity;
    }

    public partial class ParticleEmitter : Component
    {
        public Vector3 worldVelocity
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_worldVelocity(out value); return value; }
            set { INTERNAL_set_worldVelocity(ref value); }
        }
        public Vector3 localVelocity
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_localVelocity(out value); return value; }
            set { INTERNAL_set_localVelocity(ref value); }
        }
        public Vector3 rndVelocity
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_rndVelocity(out value); return value; }
            set { INTERNAL_set_rndVelocity(ref value); }
        }

        public void ClearParticles() { INTERNAL_CALL_ClearParticles(this); }

        // As many as the emission range gives this once.
        public void Emit() { Emit2((int)Random.Range(minEmission, maxEmission)); }
        public void Emit(int count) { Emit2(count); }
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit(pos, velocity, size, energy, color, 0, 0);
        }
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation,
                         float angularVelocity)
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.pos = pos;
            args.velocity = velocity;
            args.size = size;
            args.energy = energy;
            args.color = color;
            args.rotation = rotation;
            args.angularVelocity = angularVelocity;
            Emit3(ref args);
        }
    }

    // Emits within an ellipsoid around its game object.
    public sealed class EllipsoidParticleEmitter : ParticleEmitter
    {
    }

    // Emits from the vertices or triangles of a mesh.
    public sealed class MeshParticleEmitter : ParticleEmitter
    {
    }

    // Ages, colours, pushes and turns the particles of its game object's emitter.
    public sealed partial class ParticleAnimator : Component
    {
        public Vector3 worldRotationAxis
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_worldRotationAxis(out value); return value; }
            set { INTERNAL_set_worldRotationAxis(ref value); }
        }
        public Vector3 localRotationAxis
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_localRotationAxis(out value); return value; }
            set { INTERNAL_set_localRotationAxis(ref value); }
        }
        public Vector3 rndForce
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_rndForce(out value); return value; }
            set { INTERNAL_set_rndForce(ref value); }
        }
        public Vector3 force
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_force(out value); return value; }
            set { INTERNAL_set_force(ref value); }
        }
    }

    // Draws its game object's particles.
    public sealed partial class ParticleRenderer : Renderer
    {
        public int uvAnimationXTileAlias { get { return uvAnimationXTile; } set { uvAnimationXTile = value; } }
        public float maxParticleSizeAlias { get { return maxParticleSize; } set { maxParticleSize = value; } }
    }

    // A line through points that scripts set.
    public sealed partial class LineRenderer : Renderer
    {
        public void SetWidth(float start, float end) { INTERNAL_CALL_SetWidth(this, start, end); }
        public void SetColors(Color start, Color end) { INTERNAL_CALL_SetColors(this, ref start, ref end); }
        public void SetVertexCount(int count) { INTERNAL_CALL_SetVertexCount(this, count); }
        public void SetPosition(int index, Vector3 position) { INTERNAL_CALL_SetPosition(this, index, ref position); }
    }

    // The trail a moving object leaves.
    public sealed partial class TrailRenderer : Renderer
    {
    }

    // Projects a material onto the scene through its own frustum.
    public sealed partial class Projector : Behaviour
    {
        public bool isOrthoGraphic { get { return orthographic; } set { orthographic = value; } }
        public float orthoGraphicSize { get { return orthographicSize; } set { orthographicSize = value; } }
    }

    // A camera's own skybox.
    public sealed partial class Skybox : Behaviour
    {
    }

    // A flare drawn at the game object's position, or along its direction.
    public sealed partial class LensFlare : Behaviour
    {
        public Color color
        {
            get { Color value = new Color(0, 0, 0, 0); INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }
    }

    // A box that marks a region for the occlusion data.
    public sealed partial class OcclusionArea : Component
    {
        public Vector3 center
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        public Vector3 size
        {
            get { Vector3 value = Vector3.zero; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }
    }
}

namespace TolvuEngine
{
    // A component that draws for the cameras; its values live in the engine renderer.
    public partial class Renderer : Component
    {
        public Vector4 lightmapTilingOffset
        {
            get { Vector4 value = new Vector4(0, 0, 0, 0); INTERNAL_get_lightmapTilingOffset(out value); return value; }
            set { INTERNAL_set_lightmapTilingOffset(ref value); }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }
    }
}

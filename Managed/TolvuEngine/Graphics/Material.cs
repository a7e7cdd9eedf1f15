using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // A material for scripts: its shader and named properties. The main colour and texture
    // are the properties the engine's own drawing names "_Color" and "_MainTex".
    public partial class Material : Object
    {
        public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
        public Material(Material source) { Internal_CreateWithMaterial(this, source); }

        public Color color { get { return GetColor("_Color"); } set { SetColor("_Color", value); } }
        public Texture mainTexture { get { return GetTexture("_MainTex"); } set { SetTexture("_MainTex", value); } }
        public Vector2 mainTextureOffset
        {
            get { return GetTextureOffset("_MainTex"); }
            set { SetTextureOffset("_MainTex", value); }
        }
        public Vector2 mainTextureScale
        {
            get { return GetTextureScale("_MainTex"); }
            set { SetTextureScale("_MainTex", value); }
        }

        // Inlined into the caller, so that the colour goes to the internal call by address
        // without first being copied out as a value (which stalls on its just-written floats).
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void SetColor(string propertyName, Color color) { INTERNAL_CALL_SetColor(this, propertyName, ref color); }
        public void SetVector(string propertyName, Vector4 vector)
        {
            SetColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
        }
        public Vector4 GetVector(string propertyName)
        {
            Color c = GetColor(propertyName);
            return new Vector4(c.r, c.g, c.b, c.a);
        }
        public void SetTextureOffset(string propertyName, Vector2 offset)
        {
            INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset);
        }
        public Vector2 GetTextureOffset(string propertyName)
        {
            Vector2 output = new Vector2(0, 0);
            Internal_GetTextureOffset(this, propertyName, out output);
            return output;
        }
        public void SetTextureScale(string propertyName, Vector2 scale)
        {
            INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale);
        }
        public Vector2 GetTextureScale(string propertyName)
        {
            Vector2 output = new Vector2(0, 0);
            Internal_GetTextureScale(this, propertyName, out output);
            return output;
        }
        public void SetMatrix(string propertyName, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, propertyName, ref matrix); }
    }
}

Shader "Hidden/Internal Halo" {
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
    Pass {
        ZWrite Off
        Cull Off
        Fog { Color (0,0,0,0) }
        Blend OneMinusDstColor One
        AlphaTest Greater 0
        ColorMask RGB
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_HaloFalloff] { combine primary * texture alpha, primary }
    }
}
}

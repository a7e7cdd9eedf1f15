Shader "Hidden/Internal-Flare" {
SubShader {
    Tags { "RenderType" = "Overlay" }
    Pass {
        ZWrite Off
        ZTest Always
        Cull Off
        Fog { Mode Off }
        Blend One One
        ColorMask RGB
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_FlareTexture] { combine previous * texture }
    }
}
}

Shader "Diffuse" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    LOD 200
    // Lit by the vertex lights.
    Pass {
        Name "BASE"
        Tags { "LightMode" = "Vertex" }
        Material {
            Diffuse [_Color]
            Ambient [_Color]
        }
        Lighting On
        SetTexture [_MainTex] {
            Combine texture * primary DOUBLE, texture * primary
        }
    }
    // Lightmapped: the lightmap times the colour, then the texture.
    Pass {
        Name "LIGHTMAPPED"
        Tags { "LightMode" = "VertexLM" }
        BindChannels {
            Bind "Vertex", vertex
            Bind "texcoord1", texcoord0
            Bind "texcoord", texcoord1
        }
        SetTexture [tolvu_Lightmap] {
            matrix [tolvu_LightmapMatrix]
            constantColor [_Color]
            combine texture * constant
        }
        SetTexture [_MainTex] {
            combine texture * previous DOUBLE, texture * primary
        }
    }
}
Fallback Off
}

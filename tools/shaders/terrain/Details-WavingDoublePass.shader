// Detail grass meshes: the texture times the vertex colour, unlit, alpha-tested at
// _Cutoff, both faces. Fixed-function state only, so both devices run it.
Shader "Hidden/TerrainEngine/Details/WavingDoublePass" {
	Properties {
		_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
		_Cutoff ("Alpha cutoff", Range(0,1)) = 0.5
	}

	SubShader {
		Tags { "Queue" = "AlphaTest" "RenderType" = "Grass" }
		Pass {
			Lighting Off
			Cull Off
			AlphaTest Greater [_Cutoff]
			BindChannels {
				Bind "Vertex", vertex
				Bind "Color", color
				Bind "TexCoord", texcoord
			}
			SetTexture [_MainTex] {
				combine texture * primary
			}
		}
	}

	Fallback Off
}

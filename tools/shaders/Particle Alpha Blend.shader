// Particles, lines and trails: unlit vertex colour times _MainTex (white unless set), alpha
// blended over what is drawn, no depth write. Fixed-function state only, so both devices run it.
Shader "Particle Alpha Blend" {
	Properties {
		_MainTex ("Particle Texture", 2D) = "white" {}
	}

	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Blend SrcAlpha OneMinusSrcAlpha
			BindChannels {
				Bind "Color", color
				Bind "Vertex", vertex
				Bind "TexCoord", texcoord
			}
			SetTexture [_MainTex] {
				combine texture * primary
			}
		}
	}

	Fallback Off
}

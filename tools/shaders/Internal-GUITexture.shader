// Screen-space GUI textures: vertex colour times texture, doubled, so the default tint
// (0.5, 0.5, 0.5, 0.5) shows the texture unchanged. Alpha blended, no depth, no culling, no
// lighting. Fixed-function state only, so both devices run it.
Shader "Hidden/Internal-GUITexture" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}

	SubShader {
		Tags { "ForceSupported" = "True" }
		Pass {
			Lighting Off
			Cull Off
			ZTest Always
			ZWrite Off
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "TexCoord", texcoord
			}
			SetTexture [_MainTex] {
				combine primary * texture DOUBLE, primary * texture DOUBLE
			}
		}
	}

	Fallback Off
}

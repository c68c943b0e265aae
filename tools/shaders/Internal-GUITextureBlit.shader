// Immediate-mode GUI images drawn opaque: vertex colour times texture, not blended; pixels
// outside the current clip rect are dropped by an alpha test on the GUI clip texture. No depth,
// culling, lighting or fog. Fixed-function state only, so both devices run it.
Shader "Hidden/Internal-GUITextureBlit" {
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
			AlphaTest Greater 0.5
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "TexCoord", texcoord
			}
			SetTexture [_MainTex] {
				combine primary * texture
			}
			SetTexture [_GUIClipTexture] {
				combine previous, texture alpha
			}
		}
	}

	Fallback Off
}

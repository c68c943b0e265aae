// Immediate-mode GUI text: _Color, its alpha times the glyph coverage in the alpha of _MainTex
// and the alpha of the GUI clip texture (eye-linear through _GUIClipTextureMatrix). Alpha
// blended, no depth, culling, lighting or fog. Fixed-function state only, so both devices run it.
Shader "Hidden/Internal-GUITextureClipText" {
	Properties {
		_Color ("Text Color", Color) = (1,1,1,1)
		_MainTex ("Font Texture", 2D) = "white" {}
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
				Bind "TexCoord", texcoord
			}
			Color [_Color]
			SetTexture [_MainTex] {
				combine primary, texture alpha * primary
			}
			SetTexture [_GUIClipTexture] {
				combine previous, texture alpha * previous
			}
		}
	}

	Fallback Off
}

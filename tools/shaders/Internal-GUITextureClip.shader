// Immediate-mode GUI images and backgrounds: vertex colour times texture, the alpha also times
// the GUI clip texture's (a global texture whose environment generates eye-linear coordinates
// through _GUIClipTextureMatrix), so whatever lies outside the current clip rect is transparent.
// Alpha blended, no depth, culling, lighting or fog. Fixed-function state only, so both devices
// run it.
Shader "Hidden/Internal-GUITextureClip" {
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
				combine primary * texture
			}
			SetTexture [_GUIClipTexture] {
				combine previous, texture alpha * previous
			}
		}
	}

	Fallback Off
}

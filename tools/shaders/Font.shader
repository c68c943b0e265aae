// Text: unlit, alpha blended, glyph coverage from the alpha of _MainTex times _Color. Fixed-function
// state only, so both devices run it (the ES 2.0 device generates its program). Never fogged:
// screen-space labels use it too.
Shader "Font" {
	Properties {
		_Color ("Text Color", Color) = (1,1,1,1)
		_MainTex ("Font Texture", 2D) = "white" {}
	}

	SubShader {
		Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			Color [_Color]
			SetTexture [_MainTex] {
				Combine primary, texture alpha * primary
			}
		}
	}

	Fallback Off
}

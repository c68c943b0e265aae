// Weapon trails and small effect quads: the texture times the tint, alpha blended, both sides, no
// depth write, unlit. Fixed-function state only, so both devices run it.
Shader "Game/Trail" {
	Properties {
		_MainTex ("Trail", 2D) = "white" {}
		_Color ("Tint", Color) = (1,1,1,1)
	}

	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Blend SrcAlpha OneMinusSrcAlpha
			SetTexture [_MainTex] {
				constantColor [_Color]
				combine texture * constant
			}
		}
	}

	Fallback Off
}

// Copies _MainTex to the whole target unchanged: image-filter stages that need a plain copy.
// Fixed-function state only, so both devices run it.
Shader "Hidden/BlitCopy" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}

	SubShader {
		Pass {
			ZTest Always
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			SetTexture [_MainTex] {
				combine texture
			}
		}
	}

	Fallback Off
}

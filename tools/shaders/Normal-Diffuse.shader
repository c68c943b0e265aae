// Vertex-lit diffuse with no GPU programs: the ES 1.x device runs the pass as it stands and the
// ES 2.0 device generates its program from the fixed-function state.
Shader "Diffuse" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_MainTex ("Base (RGB)", 2D) = "white" {}
	}

	SubShader {
		Tags { "RenderType" = "Opaque" }
		LOD 200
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
	}

	Fallback Off
}

// The demo's mesh trees: vertex-lit diffuse with no GPU programs, so both devices draw them; the
// tree renderer's "_Color" (material colour times tree colour) comes in with each tree. Its
// "BillboardShader" tag names the shader the imposter pictures are taken with.
Shader "Demo/Tree" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_MainTex ("Base (RGB)", 2D) = "white" {}
		_Cutoff ("Alpha cutoff", Range(0,1)) = 0.5
	}

	SubShader {
		Tags { "RenderType" = "Opaque" "BillboardShader" = "Demo/Tree Imposter" }
		Pass {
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

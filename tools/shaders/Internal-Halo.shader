// Halos: vertex colour times the global falloff texture _HaloFalloff, added to the frame with
// the ordinary depth test so scene geometry in front hides them.
Shader "Hidden/Internal-Halo" {
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Overlay" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			Blend One One
			SetTexture [_HaloFalloff] {
				combine texture * primary
			}
		}
	}

	Fallback Off
}

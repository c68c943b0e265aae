// Halos: vertex colour times the global falloff texture _HaloFalloff, added to the frame with
// the ordinary depth test so scene geometry in front hides them. The falloff is an alpha-only
// texture, so its alpha scales the colour.
Shader "Hidden/Internal-Halo" {
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Overlay" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			Blend One One
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord0
			}
			SetTexture [_HaloFalloff] {
				combine primary * texture alpha
			}
		}
	}

	Fallback Off
}

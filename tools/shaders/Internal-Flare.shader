// Lens flare sprites: vertex colour times _FlareTexture, added to the frame over everything
// (flares are drawn after the scene, in camera space). _FlareTexture is a global property the
// flare manager binds, so the shader declares no property of that name.
Shader "Hidden/Internal-Flare" {
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Overlay" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest Always
			Fog { Mode Off }
			Blend One One
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord0
			}
			SetTexture [_FlareTexture] {
				combine texture * primary
			}
		}
	}

	Fallback Off
}

// The game's interface sprites: the texture times the tint, alpha blended, both sides, no depth
// write. The two layout colours hold where the sprite's quad goes and how large the sprite is;
// the sprite script reads them, the pass does not. Fixed-function state only, so both devices run it.
Shader "Game/Sprite" {
	Properties {
		_MainTex ("Sprite", 2D) = "white" {}
		_Color ("Tint", Color) = (1,1,1,1)
		_LayoutA ("Quad position and scale", Color) = (0,0,1,1)
		_LayoutB ("Sprite size", Color) = (0,0,1,1)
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

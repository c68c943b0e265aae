// Far tree billboards: every vertex of a quad sits at the tree's foot and is moved out along the
// imposter camera's right vector by its corner offset (second texture coordinate x) and upwards
// by its height offset (second texture coordinate y), the up vector leaning towards the imposter
// camera's own by its weight. The imposter picture times the tree colour, alpha-tested so the
// picture's clear colour never shows. Needs GPU programs, as the imposter does.
Shader "Hidden/TerrainEngine/BillboardTree" {
	Properties {
		_MainTex ("Imposter", 2D) = "white" {}
	}

	SubShader {
		Tags { "Queue" = "AlphaTest" "RenderType" = "TreeBillboard" }
		Pass {
			Cull Off
			Program "vp" { SubProgram "gles " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord0 Bind "texcoord1" TexCoord1 "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _TreeBillboardCameraRight;
uniform vec4 _TreeBillboardCameraUp;
varying lowp vec4 color;
varying highp vec2 uv;
void main() {
  vec3 up = mix(vec3(0.0, 1.0, 0.0), _TreeBillboardCameraUp.xyz, _TreeBillboardCameraUp.w);
  vec4 position = _glesVertex;
  position.xyz += _glesMultiTexCoord1.x * _TreeBillboardCameraRight.xyz + _glesMultiTexCoord1.y * up;
  gl_Position = glstate_matrix_mvp * position;
  color = _glesColor;
  uv = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying lowp vec4 color;
varying highp vec2 uv;
void main() {
  lowp vec4 c = texture2D(_MainTex, uv);
  if (c.a < 0.5)
    discard;
  gl_FragColor = vec4(c.rgb * color.rgb, 1.0);
}
#endif
" } }
			Program "fp" { SubProgram "gles " { "!!GLES" } }
		}
	}

	Fallback Off
}

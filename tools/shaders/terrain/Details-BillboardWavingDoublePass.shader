// Detail grass billboards: every vertex of a quad sits at the instance's foot and is moved out
// along the camera's right and up vectors by its corner offset (tangent x, y), so the blade faces
// the camera and stays upright. The texture times the vertex colour, unlit, alpha-tested at
// _Cutoff. Needs GPU programs: without them the billboard mode is not drawn.
Shader "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" {
	Properties {
		_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
		_Cutoff ("Alpha cutoff", Range(0,1)) = 0.5
	}

	SubShader {
		Tags { "Queue" = "AlphaTest" "RenderType" = "Grass" }
		Pass {
			Cull Off
			Program "vp" { SubProgram "gles " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord0 "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesTANGENT;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
varying lowp vec4 color;
varying highp vec2 uv;
void main() {
  vec4 position = _glesVertex;
  position.xyz += _glesTANGENT.x * _CameraRight.xyz + _glesTANGENT.y * _CameraUp.xyz;
  gl_Position = glstate_matrix_mvp * position;
  color = _glesColor;
  uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying lowp vec4 color;
varying highp vec2 uv;
void main() {
  lowp vec4 c = texture2D(_MainTex, uv) * color;
  if (c.a <= _Cutoff)
    discard;
  gl_FragColor = c;
}
#endif
" } }
			Program "fp" { SubProgram "gles " { "!!GLES" } }
		}
	}

	Fallback Off
}

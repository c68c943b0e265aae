// The demo trees' imposter pictures: the mesh in its material colour, opaque, over the picture's
// transparent clear colour.
Shader "Demo/Tree Imposter" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_HalfOverCutoff ("Half over cutoff", Float) = 1
	}

	SubShader {
		Pass {
			Program "vp" { SubProgram "gles " { Bind "vertex" Vertex "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() {
  gl_FragColor = vec4(_Color.rgb, 1.0);
}
#endif
" } }
			Program "fp" { SubProgram "gles " { "!!GLES" } }
		}
	}

	Fallback Off
}

// Every further pass of a terrain's splat layers: four more layers added onto the first pass.
// Four terrain layers blended by the weights of one control map (channel k weights layer k),
// lit per vertex by the ambient and up to four vertex lights as "Diffuse" is: the light times
// the blended texture, doubled.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass" {
	Properties {
		_Control ("Control (RGBA)", 2D) = "black" {}
		_Splat3 ("Layer 3 (A)", 2D) = "white" {}
		_Splat2 ("Layer 2 (B)", 2D) = "white" {}
		_Splat1 ("Layer 1 (G)", 2D) = "white" {}
		_Splat0 ("Layer 0 (R)", 2D) = "white" {}
		_MainTex ("BaseMap (RGB)", 2D) = "white" {}
	}

	SubShader {
		Tags { "SplatCount" = "4" "Queue" = "Geometry-99" "RenderType" = "Opaque" }
		Pass {
			Tags { "LightMode" = "Vertex" }
			ZWrite Off
			ZTest LEqual
			Blend One One
			Program "vp" { SubProgram "gles " { Bind "vertex" Vertex Bind "normal" Normal Bind "texcoord" TexCoord0 "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 tovak_LightColor0;
uniform vec4 tovak_LightPosition0;
uniform vec4 tovak_LightColor1;
uniform vec4 tovak_LightPosition1;
uniform vec4 tovak_LightColor2;
uniform vec4 tovak_LightPosition2;
uniform vec4 tovak_LightColor3;
uniform vec4 tovak_LightPosition3;
uniform vec4 _Splat0_ST;
uniform vec4 _Splat1_ST;
uniform vec4 _Splat2_ST;
uniform vec4 _Splat3_ST;
varying highp vec2 control;
varying highp vec4 splat01;
varying highp vec4 splat23;
varying lowp vec3 lit;
vec3 light(vec4 position, vec4 color, vec3 eye, vec3 n) {
  vec3 towards = normalize(position.xyz - eye * position.w);
  return clamp(max(dot(n, towards), 0.0) * color.rgb, 0.0, 1.0);
}
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  vec3 eye = (glstate_matrix_modelview0 * _glesVertex).xyz;
  vec3 n = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
  vec3 sum = glstate_lightmodel_ambient.rgb;
  sum += light(tovak_LightPosition0, tovak_LightColor0, eye, n);
  sum += light(tovak_LightPosition1, tovak_LightColor1, eye, n);
  sum += light(tovak_LightPosition2, tovak_LightColor2, eye, n);
  sum += light(tovak_LightPosition3, tovak_LightColor3, eye, n);
  lit = clamp(sum, 0.0, 1.0);
  vec2 uv = _glesMultiTexCoord0.xy;
  control = uv;
  splat01 = vec4(uv * _Splat0_ST.xy + _Splat0_ST.zw, uv * _Splat1_ST.xy + _Splat1_ST.zw);
  splat23 = vec4(uv * _Splat2_ST.xy + _Splat2_ST.zw, uv * _Splat3_ST.xy + _Splat3_ST.zw);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
varying highp vec2 control;
varying highp vec4 splat01;
varying highp vec4 splat23;
varying lowp vec3 lit;
void main() {
  lowp vec4 weights = texture2D(_Control, control);
  lowp vec3 color = weights.r * texture2D(_Splat0, splat01.xy).rgb;
  color += weights.g * texture2D(_Splat1, splat01.zw).rgb;
  color += weights.b * texture2D(_Splat2, splat23.xy).rgb;
  color += weights.a * texture2D(_Splat3, splat23.zw).rgb;
  gl_FragColor = vec4(color * lit * 2.0, 0.0);
}
#endif
" } }
			Program "fp" { SubProgram "gles " { "!!GLES" } }
		}
	}

	// Without GPU programs (the ES 1.x device): adds nothing.
	SubShader {
		Tags { "SplatCount" = "4" "Queue" = "Geometry-99" "RenderType" = "Opaque" }
		Pass {
			Tags { "LightMode" = "Vertex" }
			ZWrite Off
			Blend Zero One
		}
	}

	Fallback Off
}

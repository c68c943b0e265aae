#pragma once

#include <GLES2/gl2.h>

// The float uniform values each ES 2.0 program was last given, by location, in the current
// context: a value the current program holds already is not sent again. Programs are told apart
// by name, so a program forgets its values when it is linked (a new program may reuse a deleted
// one's name) or deleted; a new context or a reset of the device's state forgets every program.
void SetUniformProgramGLES20(GLuint program);
void ForgetUniformProgramGLES20(GLuint program);
void ForgetUniformValuesGLES20();

// glUniform{1,2,3,4}fv (columns 1-4) and glUniformMatrix{3,4}fv of one element for the current
// program, unless it holds those values.
void UniformVectorGLES20(GLint location, int columns, const GLfloat* values);
void UniformMatrix3GLES20(GLint location, const GLfloat* values);
void UniformMatrix4GLES20(GLint location, const GLfloat* values);

#pragma once

#include "Platform/GLES/GLFunctions.h"

// The framebuffer-object calls of one API: core in OpenGL ES 2.0, the OES extension in ES 1.1,
// with the same enum values. Code that works on either context takes them from here instead of
// choosing per call.
struct FramebufferCalls
{
    void(GL_APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(GL_APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(GL_APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*);
    void(GL_APIENTRY* genRenderbuffers)(GLsizei, GLuint*);
    void(GL_APIENTRY* bindRenderbuffer)(GLenum, GLuint);
    void(GL_APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*);
    void(GL_APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(GL_APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    void(GL_APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    GLenum(GL_APIENTRY* checkFramebufferStatus)(GLenum);
    void(GL_APIENTRY* getFramebufferAttachmentParameteriv)(GLenum, GLenum, GLenum, GLint*);
    void(GL_APIENTRY* getRenderbufferParameteriv)(GLenum, GLenum, GLint*);
    void(GL_APIENTRY* generateMipmap)(GLenum);
};

// The entries of the given table for apiVersion 1 (OES) or 2 (core).
FramebufferCalls GetFramebufferCalls(int apiVersion, const GLFunctions& gl);

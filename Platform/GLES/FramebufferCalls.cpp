/*
 * Picks one column of the GL function table so that callers can use framebuffer objects without
 * asking for the API version again. The result is a copy of the pointers, so later changes to the
 * table do not reach it.
 */
#include "Platform/GLES/FramebufferCalls.h"

FramebufferCalls GetFramebufferCalls(int apiVersion, const GLFunctions& gl)
{
    // Any value other than 1 selects the core calls. Both lists are positional and must follow the
    // field order of FramebufferCalls.
    if (apiVersion == 1)
        return {gl.GenFramebuffersOES,        gl.BindFramebufferOES,         gl.DeleteFramebuffersOES,
                gl.GenRenderbuffersOES,       gl.BindRenderbufferOES,        gl.DeleteRenderbuffersOES,
                gl.RenderbufferStorageOES,    gl.FramebufferRenderbufferOES, gl.FramebufferTexture2DOES,
                gl.CheckFramebufferStatusOES, gl.GetFramebufferAttachmentParameterivOES,
                gl.GetRenderbufferParameterivOES, gl.GenerateMipmapOES};
    return {gl.GenFramebuffers,     gl.BindFramebuffer,         gl.DeleteFramebuffers,
            gl.GenRenderbuffers,    gl.BindRenderbuffer,        gl.DeleteRenderbuffers,
            gl.RenderbufferStorage, gl.FramebufferRenderbuffer, gl.FramebufferTexture2D,
            gl.CheckFramebufferStatus, gl.GetFramebufferAttachmentParameteriv,
            gl.GetRenderbufferParameteriv, gl.GenerateMipmap};
}

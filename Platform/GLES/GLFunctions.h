/*
 * Routes GL calls through a table of function pointers with one slot per row of a macro list. The
 * same list is expanded again for the enum, the struct members, the names, the API masks, the
 * stubs and the loader, so a new row reaches all of them. LoadGLFunctions fills a table for one
 * API, InstallGLFunctions copies it to where calls go, and GL() hands out the active table for
 * each call. Before the first install GL() can still be called, because the active table starts
 * out filled with stubs that log and return zero.
 */
#pragma once

#include <GLES2/gl2.h>

// Every GL entry point the engine calls, one table for both APIs. Engine code calls GL through
// GL() only, so that recording, the device profile and tests can stand between it and the
// driver. There is deliberately no glGenTextures: engine texture IDs are the GL texture names.
//
// X(api, return type, name without "gl", parameter list)
#define TOVAK_GL_ENTRIES(X)                                                                                \
    /* both APIs */                                                                                        \
    X(kGLAPIBoth, void, ActiveTexture, (GLenum texture))                                                   \
    X(kGLAPIBoth, void, BindBuffer, (GLenum target, GLuint buffer))                                        \
    X(kGLAPIBoth, void, BindTexture, (GLenum target, GLuint texture))                                      \
    X(kGLAPIBoth, void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                       \
    X(kGLAPIBoth, void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))      \
    X(kGLAPIBoth, void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data)) \
    X(kGLAPIBoth, void, Clear, (GLbitfield mask))                                                          \
    X(kGLAPIBoth, void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))             \
    X(kGLAPIBoth, void, ClearDepthf, (GLfloat depth))                                                      \
    X(kGLAPIBoth, void, ClearStencil, (GLint s))                                                           \
    X(kGLAPIBoth, void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))      \
    X(kGLAPIBoth, void, CompressedTexImage2D,                                                              \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,     \
       GLsizei imageSize, const void* data))                                                               \
    X(kGLAPIBoth, void, CopyTexSubImage2D,                                                                 \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,          \
       GLsizei height))                                                                                    \
    X(kGLAPIBoth, void, CullFace, (GLenum mode))                                                           \
    X(kGLAPIBoth, void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                 \
    X(kGLAPIBoth, void, DeleteTextures, (GLsizei n, const GLuint* textures))                               \
    X(kGLAPIBoth, void, DepthFunc, (GLenum func))                                                          \
    X(kGLAPIBoth, void, DepthMask, (GLboolean flag))                                                       \
    X(kGLAPIBoth, void, DepthRangef, (GLfloat n, GLfloat f))                                               \
    X(kGLAPIBoth, void, Disable, (GLenum cap))                                                             \
    X(kGLAPIBoth, void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                             \
    X(kGLAPIBoth, void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))      \
    X(kGLAPIBoth, void, Enable, (GLenum cap))                                                              \
    X(kGLAPIBoth, void, Finish, ())                                                                        \
    X(kGLAPIBoth, void, Flush, ())                                                                         \
    X(kGLAPIBoth, void, FrontFace, (GLenum mode))                                                          \
    X(kGLAPIBoth, void, GenBuffers, (GLsizei n, GLuint * buffers))                                         \
    X(kGLAPIBoth, void, GetBooleanv, (GLenum pname, GLboolean * data))                                     \
    X(kGLAPIBoth, GLenum, GetError, ())                                                                    \
    X(kGLAPIBoth, void, GetFloatv, (GLenum pname, GLfloat * data))                                         \
    X(kGLAPIBoth, void, GetIntegerv, (GLenum pname, GLint * data))                                         \
    X(kGLAPIBoth, const GLubyte*, GetString, (GLenum name))                                                \
    X(kGLAPIBoth, void, Hint, (GLenum target, GLenum mode))                                                \
    X(kGLAPIBoth, GLboolean, IsEnabled, (GLenum cap))                                                      \
    X(kGLAPIBoth, void, LineWidth, (GLfloat width))                                                        \
    X(kGLAPIBoth, void, PixelStorei, (GLenum pname, GLint param))                                          \
    X(kGLAPIBoth, void, PolygonOffset, (GLfloat factor, GLfloat units))                                    \
    X(kGLAPIBoth, void, ReadPixels,                                                                        \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))         \
    X(kGLAPIBoth, void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                        \
    X(kGLAPIBoth, void, StencilFunc, (GLenum func, GLint ref, GLuint mask))                                \
    X(kGLAPIBoth, void, StencilMask, (GLuint mask))                                                        \
    X(kGLAPIBoth, void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                              \
    X(kGLAPIBoth, void, TexImage2D,                                                                        \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,      \
       GLenum format, GLenum type, const void* pixels))                                                    \
    X(kGLAPIBoth, void, TexParameterf, (GLenum target, GLenum pname, GLfloat param))                       \
    X(kGLAPIBoth, void, TexParameteri, (GLenum target, GLenum pname, GLint param))                         \
    X(kGLAPIBoth, void, TexSubImage2D,                                                                     \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,            \
       GLenum format, GLenum type, const void* pixels))                                                    \
    X(kGLAPIBoth, void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))                       \
    X(kGLAPIBoth, void*, MapBufferOES, (GLenum target, GLenum access))                                     \
    X(kGLAPIBoth, GLboolean, UnmapBufferOES, (GLenum target))                                              \
    X(kGLAPIBoth, void, GenVertexArraysOES, (GLsizei n, GLuint * arrays))                                  \
    X(kGLAPIBoth, void, BindVertexArrayOES, (GLuint array))                                                \
    X(kGLAPIBoth, void, DeleteVertexArraysOES, (GLsizei n, const GLuint* arrays))                          \
    /* extensions that may be missing: the unavailable stub stays when the driver lacks them */          \
    X(kGLAPIOptional, void, DiscardFramebufferEXT, (GLenum target, GLsizei count, const GLenum* attachments)) \
    X(kGLAPIOptional, void, RenderbufferStorageMultisampleAPPLE,                                           \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height))             \
    X(kGLAPIOptional, void, ResolveMultisampleFramebufferAPPLE, ())                                        \
    /* OpenGL ES 2.0 */                                                                                    \
    X(kGLAPIES2, void, AttachShader, (GLuint program, GLuint shader))                                      \
    X(kGLAPIES2, void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))             \
    X(kGLAPIES2, void, BindFramebuffer, (GLenum target, GLuint framebuffer))                               \
    X(kGLAPIES2, void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                             \
    X(kGLAPIES2, void, BlendEquation, (GLenum mode))                                                       \
    X(kGLAPIES2, void, BlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha))                          \
    X(kGLAPIES2, void, BlendFuncSeparate,                                                                  \
      (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha))                    \
    X(kGLAPIES2, GLenum, CheckFramebufferStatus, (GLenum target))                                          \
    X(kGLAPIES2, void, CompileShader, (GLuint shader))                                                     \
    X(kGLAPIES2, GLuint, CreateProgram, ())                                                                \
    X(kGLAPIES2, GLuint, CreateShader, (GLenum type))                                                      \
    X(kGLAPIES2, void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                        \
    X(kGLAPIES2, void, DeleteProgram, (GLuint program))                                                    \
    X(kGLAPIES2, void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                      \
    X(kGLAPIES2, void, DeleteShader, (GLuint shader))                                                      \
    X(kGLAPIES2, void, DisableVertexAttribArray, (GLuint index))                                           \
    X(kGLAPIES2, void, EnableVertexAttribArray, (GLuint index))                                            \
    X(kGLAPIES2, void, FramebufferRenderbuffer,                                                            \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer))                  \
    X(kGLAPIES2, void, FramebufferTexture2D,                                                               \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))                   \
    X(kGLAPIES2, void, GenerateMipmap, (GLenum target))                                                    \
    X(kGLAPIES2, void, GenFramebuffers, (GLsizei n, GLuint * framebuffers))                                \
    X(kGLAPIES2, void, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                              \
    X(kGLAPIES2, void, GetActiveAttrib,                                                                    \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type,       \
       GLchar * name))                                                                                     \
    X(kGLAPIES2, void, GetActiveUniform,                                                                   \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type,       \
       GLchar * name))                                                                                     \
    X(kGLAPIES2, GLint, GetAttribLocation, (GLuint program, const GLchar* name))                           \
    X(kGLAPIES2, void, GetFramebufferAttachmentParameteriv,                                                \
      (GLenum target, GLenum attachment, GLenum pname, GLint * params))                                    \
    X(kGLAPIES2, void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog)) \
    X(kGLAPIES2, void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                       \
    X(kGLAPIES2, void, GetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint * params))          \
    X(kGLAPIES2, void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog)) \
    X(kGLAPIES2, void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                         \
    X(kGLAPIES2, void, GetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * source)) \
    X(kGLAPIES2, GLint, GetUniformLocation, (GLuint program, const GLchar* name))                          \
    X(kGLAPIES2, void, GetUniformfv, (GLuint program, GLint location, GLfloat * params))                   \
    X(kGLAPIES2, void, GetUniformiv, (GLuint program, GLint location, GLint * params))                     \
    X(kGLAPIES2, void, LinkProgram, (GLuint program))                                                      \
    X(kGLAPIES2, void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height)) \
    X(kGLAPIES2, void, ShaderSource,                                                                       \
      (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))                    \
    X(kGLAPIES2, void, StencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask))            \
    X(kGLAPIES2, void, StencilMaskSeparate, (GLenum face, GLuint mask))                                    \
    X(kGLAPIES2, void, StencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass))       \
    X(kGLAPIES2, void, Uniform1i, (GLint location, GLint v0))                                              \
    X(kGLAPIES2, void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* value))                  \
    X(kGLAPIES2, void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value))                  \
    X(kGLAPIES2, void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value))                  \
    X(kGLAPIES2, void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                  \
    X(kGLAPIES2, void, UniformMatrix3fv,                                                                   \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                          \
    X(kGLAPIES2, void, UniformMatrix4fv,                                                                   \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                          \
    X(kGLAPIES2, void, UseProgram, (GLuint program))                                                       \
    X(kGLAPIES2, void, VertexAttrib4fv, (GLuint index, const GLfloat* v))                                  \
    X(kGLAPIES2, void, VertexAttribPointer,                                                                \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))  \
    /* OpenGL ES 1.1 */                                                                                    \
    X(kGLAPIES1, void, AlphaFunc, (GLenum func, GLfloat ref))                                              \
    X(kGLAPIES1, void, ClientActiveTexture, (GLenum texture))                                              \
    X(kGLAPIES1, void, Color4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                 \
    X(kGLAPIES1, void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))       \
    X(kGLAPIES1, void, DisableClientState, (GLenum array))                                                 \
    X(kGLAPIES1, void, EnableClientState, (GLenum array))                                                  \
    X(kGLAPIES1, void, Fogf, (GLenum pname, GLfloat param))                                                \
    X(kGLAPIES1, void, Fogfv, (GLenum pname, const GLfloat* params))                                       \
    X(kGLAPIES1, void, LightModelf, (GLenum pname, GLfloat param))                                         \
    X(kGLAPIES1, void, LightModelfv, (GLenum pname, const GLfloat* params))                                \
    X(kGLAPIES1, void, Lightf, (GLenum light, GLenum pname, GLfloat param))                                \
    X(kGLAPIES1, void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params))                       \
    X(kGLAPIES1, void, LoadIdentity, ())                                                                   \
    X(kGLAPIES1, void, LoadMatrixf, (const GLfloat* m))                                                    \
    X(kGLAPIES1, void, Materialf, (GLenum face, GLenum pname, GLfloat param))                              \
    X(kGLAPIES1, void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params))                     \
    X(kGLAPIES1, void, MatrixMode, (GLenum mode))                                                          \
    X(kGLAPIES1, void, MultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q))       \
    X(kGLAPIES1, void, Normal3f, (GLfloat nx, GLfloat ny, GLfloat nz))                                     \
    X(kGLAPIES1, void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer))                  \
    X(kGLAPIES1, void, ShadeModel, (GLenum mode))                                                          \
    X(kGLAPIES1, void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))    \
    X(kGLAPIES1, void, TexEnvf, (GLenum target, GLenum pname, GLfloat param))                              \
    X(kGLAPIES1, void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params))                     \
    X(kGLAPIES1, void, TexEnvi, (GLenum target, GLenum pname, GLint param))                                \
    X(kGLAPIES1, void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))      \
    X(kGLAPIES1, void, BindFramebufferOES, (GLenum target, GLuint framebuffer))                            \
    X(kGLAPIES1, void, BindRenderbufferOES, (GLenum target, GLuint renderbuffer))                          \
    X(kGLAPIES1, GLenum, CheckFramebufferStatusOES, (GLenum target))                                       \
    X(kGLAPIES1, void, DeleteFramebuffersOES, (GLsizei n, const GLuint* framebuffers))                     \
    X(kGLAPIES1, void, DeleteRenderbuffersOES, (GLsizei n, const GLuint* renderbuffers))                   \
    X(kGLAPIES1, void, FramebufferRenderbufferOES,                                                         \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer))                  \
    X(kGLAPIES1, void, FramebufferTexture2DOES,                                                            \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))                   \
    X(kGLAPIES1, void, GenFramebuffersOES, (GLsizei n, GLuint * framebuffers))                             \
    X(kGLAPIES1, void, GenRenderbuffersOES, (GLsizei n, GLuint * renderbuffers))                           \
    X(kGLAPIES1, void, GenerateMipmapOES, (GLenum target))                                                 \
    X(kGLAPIES1, void, GetFramebufferAttachmentParameterivOES,                                             \
      (GLenum target, GLenum attachment, GLenum pname, GLint * params))                                    \
    X(kGLAPIES1, void, GetRenderbufferParameterivOES, (GLenum target, GLenum pname, GLint * params))       \
    X(kGLAPIES1, void, RenderbufferStorageOES,                                                             \
      (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))

// Which context kinds an entry belongs to.
enum GLAPIMask
{
    // Tested as a bit: LoadGLFunctions ANDs each row's mask with the value of the API it loads.
    // For version 1 that value is 1, so AlphaFunc (1 & 1 = 1) is looked up, while AttachShader (2
    // & 1 = 0) is skipped and keeps its stub. A skipped row is no error, and its name is not
    // passed to the loader.
    kGLAPIES1 = 1,
    // Also the bit LoadGLFunctions uses for any version other than 1. Framebuffer calls exist
    // twice, as BindFramebuffer under this bit and as BindFramebufferOES under the other, and they
    // are separate members. Callers must pick the one of the current API, because the foreign one
    // only logs and returns.
    kGLAPIES2 = 2,
    // The union of the two bits, 1 | 2 = 3, so the row passes the test for either API. These rows
    // are required: a null address for one of them makes the load fail. That includes the rows
    // with an OES suffix in this group, such as MapBufferOES and GenVertexArraysOES, which the
    // loader has to resolve for 2.0 as well as for 1.1.
    kGLAPIBoth = 3,
    // Both APIs, loaded only when the context lists the entry's extension.
    kGLAPIOptional = 7,
};

// Numbers the rows from 0 in list order: ActiveTexture is 0, BindBuffer 1, BindTexture 2. The name
// and mask arrays expand the same list, so a value converted to int is the index into both.
// Inserting or moving a row shifts the numbers behind it, so they hold within one build and do not
// suit stored data.
enum class GLEntry : int
{
// Uses only the name column. The enum class keeps short names such as Clear and Enable in their
// own scope. Each enumerator is spelled like its member in GLFunctions, which lets the stub macro
// form GLEntry::name and GLFunctions::name from a single argument; renaming one side alone would
// break that.
#define TOVAK_GL_ENTRY_ID(api, ret, name, params) name,
    // Each row leaves a comma behind, so Count comes next and takes the number of rows. It has to
    // stay after the list and without a value of its own, and no row can be named Count. It stands
    // for no entry: GetGLEntryName answers gl? for it and GetGLEntryAPIs answers 0.
    TOVAK_GL_ENTRIES(TOVAK_GL_ENTRY_ID)
#undef TOVAK_GL_ENTRY_ID
        Count
};

// The cast is needed because a scoped enum does not convert to int by itself. The constant sizes
// the name and mask arrays and is the exclusive limit of their range checks, so valid indexes run
// from 0 to kGLEntryCount - 1. Arrays and count come from one list and therefore grow together.
constexpr int kGLEntryCount = static_cast<int>(GLEntry::Count);

// Holds one typed function pointer per row and nothing else, so assigning a table copies every
// entry. Installing relies on this: the source table may be changed or destroyed afterwards
// without effect on the calls, and a change to it counts only after another install.
struct GLFunctions
{
// The Clear row becomes void(GL_APIENTRY* Clear)(GLbitfield mask) = nullptr. LoadGLFunctions casts
// untyped addresses to these types, so the compiler cannot check a row against the driver; result,
// parameters and the calling convention in GL_APIENTRY must match the real function, or the call
// is undefined. The null default means that a GLFunctions declared on its own cannot be called
// yet: copy GetUnavailableGLFunctions into it or let LoadGLFunctions fill it.
#define TOVAK_GL_MEMBER(api, ret, name, params) ret(GL_APIENTRY* name) params = nullptr;
    // A row's parameter list carries its own parentheses, so the commas inside do not split the
    // macro arguments, and the list can be pasted straight behind the pointer's name. An entry
    // without parameters still needs its empty pair, as in the Finish row.
    TOVAK_GL_ENTRIES(TOVAK_GL_MEMBER)
#undef TOVAK_GL_MEMBER
};

// The GL name of an entry ("glClear") and the APIs it belongs to.
const char* GetGLEntryName(GLEntry entry);
// Returns the mask and not a version, so test it with & and not with ==: Flush gives 3,
// DiscardFramebufferEXT gives 7, and a value outside the list gives 0. The mask comes from the
// list alone. It does not tell whether the current context resolved the entry; an optional one
// gives 7 even while its stub is in place.
int GetGLEntryAPIs(GLEntry entry);

// A table whose every entry reports that no context provides it and returns zero; what GL()
// holds while no context is current, and what an API's foreign entries point at.
const GLFunctions& GetUnavailableGLFunctions();

// Fills the entries of one API (1 or 2) through the loader; entries of the other API get the
// unavailable stubs, and so do optional entries the loader cannot resolve. Returns false and the
// first required name the loader could not resolve.
using GLProcLoader = void* (*)(const char* name);
// Overwrites the whole table first and stops at the first required name that fails. After false,
// the table therefore holds driver addresses for matching rows before that name and stubs from
// there on, so install it only after true. The missing name is a string literal that nobody frees,
// and it is null on success. The loader gets the full name with its gl prefix, and as a plain
// function pointer it carries no context of its own. The active table is not touched.
bool LoadGLFunctions(int apiVersion, GLProcLoader loader, GLFunctions& table, const char*& missingName);

// The table calls go through (recording swaps it). Only InstallGLFunctions writes it, except
// tests that answer an entry themselves.
extern GLFunctions g_ActiveGLFunctions;

// Makes a context's table the one calls go through (while recording: the one the recorder
// forwards to). GetInstalledGLFunctions gives the last table installed.
void InstallGLFunctions(const GLFunctions& table);
// Refers to a stored copy whose content changes with the next install; before the first one it
// holds the stubs. While a redirect is set it can differ from GL(), because an install then
// updates this copy and the target but not the active table. Ending a redirect copies nothing, so
// whoever ends it has to bring the active table up to date, and this is the table to take.
const GLFunctions& GetInstalledGLFunctions();

// For the call recorder: installs go to target instead of the active table while it is set;
// the install count tells whether any happened.
void SetGLInstallRedirect(GLFunctions* target);
// Grows by one with each InstallGLFunctions call, redirected or not, even if the same table is
// installed again. Read it before and after a stretch of work: 4 and 4 means no install, 4 and 5
// means one. Compare for inequality and not for order, since an unsigned count wraps to 0.
unsigned GetGLInstallCount();

// Gives the global table itself and not a copy. A reference kept from here sees later installs,
// because only the content of the object changes; a copied table or a saved member pointer keeps
// the old functions. The result is not const, so a test can replace a single entry, which lasts
// until something writes the active table again.
inline GLFunctions& GL()
{
    // No null check is needed as long as installed tables come from LoadGLFunctions or
    // GetUnavailableGLFunctions, since both fill every entry. Nor is there a test for a current
    // context: without an installed table, a call shows up as a logged error and a zero result.
    return g_ActiveGLFunctions;
}

// glEnable or glDisable of the capability.
inline void GLSetEnabled(GLenum cap, bool on)
{
    // Nothing is remembered between calls, so setting the same state twice reaches the table
    // twice, and a recorder sees an ordinary Enable or Disable. The capability has to exist in the
    // current API: GL_LIGHTING, for example, belongs to 1.1, and 2.0 answers it with
    // GL_INVALID_ENUM.
    if (on)
        GL().Enable(cap);
    else
        GL().Disable(cap);
}

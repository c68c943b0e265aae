#pragma once

#include "Platform/GLES/GLFunctions.h"

// Stands in for the shell's multisample resolve and counts the calls.
struct ResolveLog
{
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    static bool Resolve(GLuint, GLuint, GLuint, GLuint, GLuint)
    {
        ++Count();
        return true;
    }
};

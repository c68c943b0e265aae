/*
 * Keeps diagnostics in a set whose ordering also detects duplicates, so of two records with equal
 * line and message the first stays, flags included.
 */
#include "External/shaderlang/ShaderErrors.h"

#include <utility>

void ShaderErrors::AddShaderError(const std::string& message, int line, bool warning, bool programError)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    error.programError = programError;
    m_Errors.insert(std::move(error));
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
        if (!error.warning)
            return true;
    return false;
}

void ShaderErrors::RemoveNonProgramErrors()
{
    for (Container::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // Erasing invalidates the iterator, so the loop continues from the one erase returns.
        if (it->programError)
            ++it;
        else
            it = m_Errors.erase(it);
    }
}

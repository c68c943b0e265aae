#pragma once

#include <set>
#include <string>

struct ShaderError
{
    std::string message;
    std::string file;
    int line = 0; // -1 or 0 for diagnostics without a line
    bool warning = false;
    bool programError = false;
};

// Diagnostics of parsing and building a shader, ordered by line and then message; a record with
// the line and message of one already present is dropped.
class ShaderErrors
{
public:
    struct Order
    {
        bool operator()(const ShaderError& a, const ShaderError& b) const
        {
            if (a.line != b.line)
                return a.line < b.line;
            return a.message < b.message;
        }
    };
    using Container = std::set<ShaderError, Order>;

    void AddShaderError(const std::string& message, int line, bool warning, bool programError);
    // True when any record is an error rather than a warning.
    bool HasErrors() const;
    // Drops everything except program errors, which outlive a re-parse of the same shader.
    void RemoveNonProgramErrors();

    const Container& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }
    size_t GetCount() const { return m_Errors.size(); }
    void Clear() { m_Errors.clear(); }

private:
    Container m_Errors;
};

#pragma once

#include <cstdint>
#include <string>

// A compiled GPU program of some graphics API, as the device made it from program text.
class GpuProgram
{
public:
    enum Kind
    {
        kKindUnset = -1,
        kKindGLSLES20 = 2, // GLSL program of the ES 2.0 device
    };

    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
    virtual ~GpuProgram();

    // No program of these devices does anything with it.
    virtual void ProgramHookA(int value) = 0;

    bool IsSupported() const { return m_NotSupported == 0; }
    int GetKind() const { return m_Kind; }

protected:
    GpuProgram() = default;
    void SetKind(int kind) { m_Kind = kind; }
    // A program that failed or exceeds the device's limits.
    void SetNotSupported() { m_NotSupported = 1; }

private:
    int m_Kind = kKindUnset;
    std::uint8_t m_NotSupported = 0;
    std::uint8_t m_FurtherByte = 0;
};

// A program of a GL device: its source text and one GL program per fog variant (0 = none).
class GpuProgramGL : public GpuProgram
{
public:
    static constexpr int kFogVariantCount = 4;

    const std::string& GetSource() const { return m_Source; }
    unsigned GetGLProgram(int fogVariant) const
    {
        return fogVariant >= 0 && fogVariant < kFogVariantCount ? m_GLPrograms[fogVariant] : 0;
    }

protected:
    explicit GpuProgramGL(const std::string& source) : m_Source(source) {}
    void SetGLProgram(int fogVariant, unsigned program)
    {
        if (fogVariant >= 0 && fogVariant < kFogVariantCount)
            m_GLPrograms[fogVariant] = program;
    }

private:
    std::string m_Source;
    unsigned m_GLPrograms[kFogVariantCount] = {};
};

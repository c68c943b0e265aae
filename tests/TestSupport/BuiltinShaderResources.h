#pragma once

// The default resources holding only some built-in shaders, read from their source texts and
// stored under their rows as the data builder writes them; gone again with the object.
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/TestTempFolder.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

inline std::string ReadBuiltinShaderSource(const std::string& folder, const char* name)
{
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BuiltinShaderResources
{
public:
    // rows: (row, shader file name) pairs, the shader texts read from folder.
    BuiltinShaderResources(const std::string& folder, std::initializer_list<std::pair<int, const char*>> rows)
        : m_Persistent(2)
    {
        SerializedFileBuilder builder;
        for (const auto& [row, name] : rows)
        {
            Shader* stored = NewTestObject<Shader>();
            stored->ResetDefaults();
            m_Parsed = stored->SetScript(ReadBuiltinShaderSource(folder, name)) && m_Parsed;
            builder.AddObject(row, Shader::GetClassIDStatic(), SerializedFileBuilder::ObjectBytes(*stored, 0));
            DestroySingleObject(stored);
        }
        m_Persistent.SetPathRedirect("library/tovak default resources",
                                     m_Folder.WriteFile("tovak default resources", builder.Build()));
        GetDefaultResourceManager().InitBuiltinResources();
    }
    ~BuiltinShaderResources() { GetDefaultResourceManager().Clear(); }
    BuiltinShaderResources(const BuiltinShaderResources&) = delete;
    BuiltinShaderResources& operator=(const BuiltinShaderResources&) = delete;

    // Every shader text parsed.
    bool Parsed() const { return m_Parsed; }

private:
    TestTempFolder m_Folder;
    PathNamePersistentManager m_Persistent;
    bool m_Parsed = true;
};

#pragma once

// Records every Graphics.DrawTexture record that managed tests on MonoTestRuntime draw. One
// registration serves every test of the executable, so the suites that look at texture draws
// share it instead of each replacing the call.

#include <mono/metadata/object.h>

#include <vector>

#include "tests/TestSupport/MonoTestRuntime.h"

namespace TextureDrawRecorder
{
// The managed record's layout.
struct Record
{
    float screenRect[4];
    MonoObject* texture;
    float sourceRect[4];
    int borders[4];
    unsigned char color[4];
    MonoObject* mat;
};

inline std::vector<Record>& Records()
{
    static std::vector<Record> records;
    return records;
}

inline void Draw(const Record* record)
{
    Records().push_back(*record);
}

inline const MonoTestRuntime::InternalCall kRegistration("TovakEngine.Graphics::DrawTexture",
                                                         reinterpret_cast<const void*>(&Draw));
} // namespace TextureDrawRecorder

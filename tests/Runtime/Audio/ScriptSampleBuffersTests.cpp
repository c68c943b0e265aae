/*
 * Starts the audio manager over the stepped kit and checks that script sample buffers reuse one
 * managed array for requests of different lengths. The array is allocated at full size and its
 * length is rewritten per request, so its identity and data address must hold across shorter
 * requests and a collection.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "TestSupport/MonoTestRuntime.h"

#include "Runtime/Mono/MonoRuntime.h"

TEST_F(AudioManagerTest, ScriptSampleBuffersKeepTheirArraysAndRewriteTheLength)
{
    ASSERT_NE(MonoTestRuntime::Get().Domain(), nullptr);
    m_Manager->AfterLoad(0);
    ScriptSampleBuffers* buffers = m_Manager->GetScriptSampleBuffers();
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->GetClipAllocated(), 4096);
    // The kit's defaults: 1024 samples x max(2 outputs, 6 inputs).
    EXPECT_EQ(buffers->GetFilterAllocated(), 6144);

    MonoArray* full = buffers->GetClipArray(4096);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(mono_array_length(full), 4096u);
    // This address is the reference for the checks below; 4 is the size of a float element.
    char* data = mono_array_addr_with_size(full, 4, 0);
    MonoArray* shorter = buffers->GetClipArray(100);
    EXPECT_EQ(shorter, full);
    EXPECT_EQ(mono_array_length(shorter), 100u);
    EXPECT_EQ(mono_array_addr_with_size(shorter, 4, 0), data);
    // A collection while the array is shortened leaves it where it is.
    CollectScriptingHeap();
    EXPECT_EQ(mono_array_addr_with_size(buffers->GetClipArray(100), 4, 0), data);
    // A request beyond the allocation is clamped to 4096, which also shows that the length can
    // grow back from 100.
    EXPECT_EQ(mono_array_length(buffers->GetClipArray(5000)), 4096u);
    MonoArray* filter = buffers->GetFilterArray(512);
    EXPECT_EQ(mono_array_length(filter), 512u);
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(filter))),
              mono_get_single_class());

    // Closing the kit destroys them.
    m_Manager->CloseAudioKit();
    EXPECT_EQ(m_Manager->GetScriptSampleBuffers(), nullptr);
}

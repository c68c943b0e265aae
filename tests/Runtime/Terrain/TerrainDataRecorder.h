/*
 * Puts itself in place as the TerrainData observer when built and gives the slot back to the
 * previous observer when destroyed, so nested recorders must end in reverse order of creation. It
 * doesn't forward calls to the observer it replaced. Callbacks append and readers copy under one
 * mutex, so a test can query while another thread reports steps.
 */
#pragma once

#include "Runtime/Terrain/TerrainData.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Listens to every terrain data while it lives: the after-load steps in order, with the thread
// each ran on, and the flags each asset told its users.
class TerrainDataRecorder : public TerrainData::Observer
{
public:
    struct Step
    {
        // Used only as an identity and never followed, so it may outlive the asset.
        const TerrainData* data;
        TerrainDataStep step;
        std::thread::id thread;
    };

    TerrainDataRecorder() { m_Previous = TerrainData::SetObserver(this); }
    ~TerrainDataRecorder() override { TerrainData::SetObserver(m_Previous); }
    // A copy would restore the previous observer a second time.
    TerrainDataRecorder(const TerrainDataRecorder&) = delete;
    TerrainDataRecorder& operator=(const TerrainDataRecorder&) = delete;

    void OnStep(TerrainData& data, TerrainDataStep step) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Steps.push_back({&data, step, std::this_thread::get_id()});
    }
    void OnNotifyUsers(TerrainData& data, int flags) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Flags[&data].push_back(flags);
    }

    // An asset that told nothing gives an empty list, and looking it up adds no entry.
    std::vector<int> FlagsOf(const TerrainData& data) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Flags.find(&data);
        return found != m_Flags.end() ? found->second : std::vector<int>();
    }
    std::vector<TerrainDataStep> StepsOf(const TerrainData& data) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<TerrainDataStep> steps;
        for (const Step& step : m_Steps)
            if (step.data == &data)
                steps.push_back(step.step);
        return steps;
    }
    std::vector<Step> Steps() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Steps;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Steps.clear();
        m_Flags.clear();
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_Mutex;
    std::vector<Step> m_Steps;
    std::map<const TerrainData*, std::vector<int>> m_Flags;
    TerrainData::Observer* m_Previous = nullptr;
};

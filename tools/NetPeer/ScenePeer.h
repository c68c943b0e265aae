#pragma once

#include <string>

class NetworkManager;
class NetworkView;
class MonoBehaviour;
namespace Tovak
{
class GameObject;
class Transform;
}

// A headless player of a Data folder for the engine roles: the engine without graphics, level 0,
// and frames at a fixed step of 1/60 s, paced to 60 a second so that the peers' clocks agree.
class ScenePeer
{
public:
    // Starts the script runtime on dataFolder/Managed and the engine on the folder, then loads
    // level 0. False, with the reason printed, when any step fails.
    bool Start(const std::string& dataFolder);
    NetworkManager* GetManager() const;
    // Counts the frames of the pace missed since the last frame; call before MoveMover and Frame.
    void CatchUpPace();
    // One player-loop frame, then waits for the next frame's turn.
    void Frame();
    int GetFrameCount() const { return m_Frames; }
    // True once for every 60 frames of the count (frames a late peer missed included).
    bool TakeSecondReport();

    // The fixture's roles: the server moves the mover and greets every peer.
    void MoveMover();
    bool SendGreeting();
    // "Mover x X, counter N, frame F, changed on frame C", read from this peer's copies: F is this
    // peer's frame count, C the frame in which the mover last moved (on a client, the frame its
    // newest state arrived).
    std::string DescribeFixture() const;

    // Stops the script runtime before the process ends.
    static void EndForProcessExit();

private:
    float MoverX() const;

    Tovak::GameObject* m_Mover = nullptr;
    MonoBehaviour* m_Counter = nullptr;
    NetworkView* m_Greeter = nullptr;
    int m_Frames = 0;
    float m_MoverX = 0.0f;
    int m_MoverChangedFrame = 0;
    int m_ReportedSecond = 0;
    double m_NextFrame = 0.0;
};

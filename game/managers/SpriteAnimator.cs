using System.Collections.Generic;
using TovakEngine;

// A callback without arguments (frame events, panel closings).
public delegate void ActionCallback();

// Frame animation through a sprite's states: one frame a state, at most one frame advanced per
// update, events at frame indices (one past the last frame fires when the animation reaches its end).
public class SpriteAnimator : SpriteView
{
    public float framesPerSecond = 1f;
    public bool loop = true;
    public bool hideWhenDone;
    public bool playing = true;
    public int[] eventFrames = new int[0];
    public ActionCallback[] eventCallbacks = new ActionCallback[0];

    float m_Timer;
    float m_FrameTime;

    protected override void Start()
    {
        LocalizeMaterials();
        m_FrameTime = 1f / framesPerSecond;
        Build();
    }

    public void Play(bool loopIt, bool hideDone)
    {
        loop = loopIt;
        hideWhenDone = hideDone;
        playing = true;
        shown = true;
        if (quad != null)
            quad.active = true;
    }

    public void PlayFrom(int index, bool loopIt, bool hideDone)
    {
        Refresh(index);
        Play(loopIt, hideDone);
    }

    public void Stop(bool hide)
    {
        if (hide)
        {
            if (quad != null)
                quad.active = false;
            shown = false;
        }
        playing = false;
    }

    public void AddFrameEvent(ActionCallback callback, int frame)
    {
        var callbacks = new List<ActionCallback>(eventCallbacks);
        callbacks.Add(callback);
        eventCallbacks = callbacks.ToArray();
        var frames = new List<int>(eventFrames);
        frames.Add(frame);
        eventFrames = frames.ToArray();
    }

    void Update()
    {
        if (!shown || !playing)
            return;
        m_FrameTime = 1f / framesPerSecond;
        m_Timer += Time.deltaTime;
        if (m_Timer < m_FrameTime)
            return;
        m_Timer -= m_FrameTime;
        int next = state + 1;
        for (int i = 0; i < eventFrames.Length && i < eventCallbacks.Length; ++i)
            if (eventFrames[i] == next && eventCallbacks[i] != null)
                eventCallbacks[i]();
        if (next >= GetStateCount())
        {
            if (loop)
            {
                state = 0;
                next = 0;
            }
            else
            {
                Stop(hideWhenDone);
                next = state;
            }
        }
        Refresh(next);
    }
}

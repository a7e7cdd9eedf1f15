#pragma once

// One clock of the game.
struct TimeHolder
{
    double m_CurFrameTime = 0.0;   // seconds
    double m_LastFrameTime = 0.0;  // the current time before the last change
    float m_DeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    float m_InvDeltaTime = 0.0f;   // 1 / delta when delta > 1e-5, else 1
};

// The game's clocks and their rules: the frame clock advances once per frame, the fixed
// clock in fixed steps, and the active clock (what scripts read) is a copy of the fixed
// clock while a fixed step runs and of the frame clock otherwise. Real time comes from
// GetTimeSinceStartup, so tests drive it through the host's virtual clock.
class GameTime
{
public:
    GameTime();

    // Once per frame.
    void Update();
    // True while one more fixed step is to run this frame.
    bool StepFixedTime();
    // Moves the frame clock to t; at exactly 0 the delta reads 0.02.
    void SetTime(double t);
    void ResetTime();
    // The next frame advances by timeScale x 0.02 instead of the real time that passed.
    void ResyncOnNextFrame() { m_FirstFrameAfterPause = true; }
    void DidFinishLoadingLevel() { m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime; }
    // After loading the stored settings: the fixed clock follows the stored timestep.
    // Settings outside their ranges (a file may hold anything) are logged and replaced:
    // the timestep is clamped into [0.0001, 10], the maximum step raised to it, and a
    // time scale outside [0, 100) becomes 1.
    void AwakeFromStoredSettings();

    // Accepted from 0 up to (not including) 100; other values, NaN and negative ones
    // included, are refused with a logged error and leave the scale unchanged.
    void SetTimeScale(float scale);
    // Clamped into [0.0001, 10]; raises the maximum time step to it when smaller.
    void SetFixedDeltaTime(float dt);
    // Never below the fixed timestep.
    void SetMaximumDeltaTime(float dt);

    double GetRealtimeSinceStartup() const;
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetSceneFrameCount() const { return m_SceneFrameCount; }
    void IncrementSceneFrameCount() { ++m_SceneFrameCount; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetFixedTime() const { return float(m_FixedTime.m_CurFrameTime); }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    float GetCurTime() const { return float(m_ActiveTime.m_CurFrameTime); }
    double GetCurTimeDouble() const { return m_ActiveTime.m_CurFrameTime; }
    float GetTimeSinceLevelLoad() const { return float(m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset); }
    bool IsUsingFixedTimeStep() const { return m_IsInsideFixedUpdate; }
    double GetZeroTime() const { return m_ZeroTime; }
    const TimeHolder& GetFrameClock() const { return m_DynamicTime; }
    const TimeHolder& GetFixedClock() const { return m_FixedTime; }

protected:
    // The frame clock moves to t. nominalAtZero gives a delta of 0.02 at exactly 0.
    void MoveFrameClock(double t, bool nominalAtZero);
    // Delta, inverse and smoothed delta after the frame clock moved.
    void UpdateFrameDeltas(float delta);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedFrameAfterReset = true;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    int m_SceneFrameCount = 0;
    int m_CaptureFramerate = 0;
    double m_ZeroTime = 0.0;
    double m_RealZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    bool m_IsInsideFixedUpdate = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
};

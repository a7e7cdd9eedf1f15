#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Input/GameTime.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/BaseAllocator.h"

// The game's clocks as a global manager (context index 7): the rules live in GameTime;
// this class stores its three settings in "mainData" and joins the manager context.
// Object stays the first base, so an Object pointer and a TimeManager pointer agree.
class TimeManager : public GlobalGameManager, public GameTime, public GameClock
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TimeManager)
public:
    explicit TimeManager(BaseAllocator* allocator = &GetTolvuDefaultAllocator(), ObjectCreationMode mode = kCreateDefault);

    // After loading: the fixed clock's smoothed and inverse deltas follow the stored timestep.
    void Awake(int awakeMode) override;
    // Once per frame, by the player loop.
    virtual void Update();

    double GetGameClockTime() const override { return GetCurTimeDouble(); }
    int GetGameClockFrame() const override { return GetFrameCount(); }
    const GameClock* AsGameClock() const override { return this; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kDebugPropertyMask);
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kDebugPropertyMask);
        transfer.Transfer(m_TimeScale, "m_TimeScale", kDebugPropertyMask);
    }

protected:
    ~TimeManager() override;
};

TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();

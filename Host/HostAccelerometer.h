#pragma once

// The shared accelerometer: one delegate receives its samples, at most as often as its
// update interval asks. A back-end (a window with keys for tilt, or a headless run's
// input script) delivers the samples on the main thread.
class HostAccelerometerDelegate
{
public:
    virtual ~HostAccelerometerDelegate() {}
    // x, y and z in units of gravity; the time stamp in seconds.
    virtual void DidAccelerate(double x, double y, double z, double timestamp) = 0;
};

void HostAccelerometerSetDelegate(HostAccelerometerDelegate* delegate);
HostAccelerometerDelegate* HostAccelerometerGetDelegate();
// Seconds between samples; 0 until set.
void HostAccelerometerSetUpdateInterval(double seconds);
double HostAccelerometerGetUpdateInterval();

// Hands one sample to the delegate; false (nothing delivered) when there is none.
bool HostAccelerometerDeliver(double x, double y, double z, double timestamp);

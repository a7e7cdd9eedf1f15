using TolvuEngine;

namespace TolvuGameTests
{
    // The tilt filter over sequences of samples, each output worked out by hand from the clamp
    // (±0.9), the dead zone (±0.05) and the reversal hold (last value × (1 - dt)).
    public static class TiltCases
    {
        struct Row
        {
            public string name;
            public float[] tilts;
            public float[] expected;
        }

        const float Dt = 1 / 30f;
        const float Hold = 1 - Dt;

        static Row R(string name, float[] tilts, float[] expected)
        {
            Row row;
            row.name = name;
            row.tilts = tilts;
            row.expected = expected;
            return row;
        }

        public static string Filter()
        {
            Checks checks = new Checks();
            Row[] rows = {
                R("clamped right", new float[] {1.2f}, new float[] {0.9f}),
                R("clamped left after the dead zone", new float[] {0.03f, -1.2f}, new float[] {0, -0.9f}),
                R("dead zone", new float[] {0.03f}, new float[] {0}),
                R("dead zone left", new float[] {-0.049f}, new float[] {0}),
                R("first positive followed", new float[] {0.4f}, new float[] {0.4f}),
                // The start's last value is 0.001: a first reading to the left is a reversal,
                // held at 0.001 × (1 - dt), which is inside the dead zone and ends it.
                R("first negative is a reversal", new float[] {-0.5f, -0.5f}, new float[] {0.001f * Hold, 0.001f * Hold}),
                R("reversal held until the dead zone", new float[] {0.5f, -0.5f, -0.7f, 0.02f, -0.5f},
                  new float[] {0.5f, 0.5f * Hold, 0.5f * Hold, 0, -0.5f}),
                R("same side followed", new float[] {0.3f, 0.6f, 0.2f}, new float[] {0.3f, 0.6f, 0.2f}),
            };
            foreach (Row row in rows)
            {
                using (LeverScene scene = new LeverScene(false, 0))
                {
                    AccelerometerInput input = scene.tilt;
                    input.ResetFilter();
                    for (int i = 0; i < row.tilts.Length; ++i)
                        checks.Near(row.name + " sample " + i, input.Sample(true, 1, row.tilts[i], Dt), row.expected[i], 1e-6);
                }
            }

            using (LeverScene scene = new LeverScene(false, 0))
            {
                AccelerometerInput input = scene.tilt;
                input.ResetFilter();
                checks.Near("before the launch", input.Sample(false, 1, 0.6f, Dt), 0, 0);
                checks.Near("launched", input.Sample(true, 1, 0.6f, Dt), 0.6f, 1e-6);
                checks.Near("a frame without samples keeps the value", input.Sample(true, 0, -0.8f, Dt), 0.6f, 1e-6);
                checks.Near("after the flight it keeps the value", input.Sample(false, 3, 0.1f, Dt), 0.6f, 1e-6);
                checks.Near("what the actor reads", GameSession.Instance.tilt.value, 0.6f, 1e-6);
            }
            return checks.Report();
        }
    }
}

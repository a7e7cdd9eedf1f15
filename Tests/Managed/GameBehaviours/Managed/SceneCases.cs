using TolvuEngine;

namespace TolvuGameTests
{
    // The small scene behaviours: the ping-pong platform's travel and the start-pose resets.
    public static class SceneCases
    {
        public static string PingPong()
        {
            Checks checks = new Checks();
            LeverScene scene = new LeverScene(false, 0);
            using (scene)
            {
                GameObject platform = scene.Make("Platform", new Vector3(2, 3, 4));
                PingPongMover mover = (PingPongMover)platform.AddComponent(typeof(PingPongMover));
                mover.axis = new Vector3(0, 2, 0);
                mover.Begin();
                // One unit of offset a second, upwards first, turning at ±1: offset after each
                // step of 0.25 s, by hand.
                float[] offsets = {0.25f, 0.5f, 0.75f, 1, 1, 0.75f, 0.5f, 0.25f, 0, -0.25f, -0.5f, -0.75f, -1, -1, -0.75f};
                for (int i = 0; i < offsets.Length; ++i)
                {
                    mover.Step(0.25f);
                    checks.Near("offset after step " + i, mover.offset, offsets[i], 1e-6);
                    checks.Near("position after step " + i, platform.transform.position,
                                new Vector3(2, 3 + 2 * offsets[i], 4), 1e-5);
                }
                // A long frame stops at the bound and turns in the same frame.
                mover.Begin();
                mover.Step(7);
                checks.Near("long frame: clamped", mover.offset, 1, 0);
                checks.True("long frame: turned", !mover.rising);
                mover.Step(7);
                checks.Near("long frame down: clamped", mover.offset, -1, 0);
                checks.True("long frame down: turned", mover.rising);
            }
            return checks.Report();
        }

        public static string Resets()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                Quaternion turned = Quaternion.AngleAxis(30, Vector3.up);

                GameObject box = scene.Make("Box", new Vector3(1, 2, 3));
                ResetOnButton reset = (ResetOnButton)box.AddComponent(typeof(ResetOnButton));
                reset.startPosition = box.transform.position;
                reset.startRotation = box.transform.rotation;
                box.transform.position = new Vector3(5, 5, 5);
                box.transform.rotation = turned;
                reset.ResetPose();
                reset.Settle();
                checks.Near("pose back", box.transform.position, new Vector3(1, 2, 3), 1e-6);
                checks.Near("rotation back", box.transform.forward, Vector3.forward, 1e-6);

                GameObject thrown = scene.Make("Thrown", new Vector3(-1, 2, 0));
                Rigidbody body = (Rigidbody)thrown.AddComponent(typeof(Rigidbody));
                BodyResetOnButton bodyReset = (BodyResetOnButton)thrown.AddComponent(typeof(BodyResetOnButton));
                bodyReset.startPosition = thrown.transform.position;
                bodyReset.startRotation = thrown.transform.rotation;
                thrown.transform.position = new Vector3(4, 0, 0);
                thrown.transform.rotation = turned;
                body.velocity = new Vector3(3, -2, 1);
                body.angularVelocity = new Vector3(0, 0, 2);
                bodyReset.ResetBody();
                checks.Near("body pose back", body.position, new Vector3(-1, 2, 0), 1e-6);
                checks.Near("body rotation back", thrown.transform.forward, Vector3.forward, 1e-6);
                checks.Near("at rest", body.velocity, Vector3.zero, 0);
                checks.Near("not spinning", body.angularVelocity, Vector3.zero, 0);
                checks.True("no gravity", !body.useGravity);

                body.isKinematic = true;
                thrown.transform.position = new Vector3(4, 0, 0);
                bodyReset.ResetBody();
                checks.Near("a kinematic body is left alone", thrown.transform.position, new Vector3(4, 0, 0), 0);
            }
            return checks.Report();
        }
    }
}

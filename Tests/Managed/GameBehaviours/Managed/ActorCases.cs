using TolvuEngine;

namespace TolvuGameTests
{
    // The physics actor: its set-up and flight states, tilt and button steering, jumps,
    // captures, hazards and resets. The cases named ...Prepare leave bodies for one physics
    // step of 0.02 s that the host runs before the matching ...Check.
    public static class ActorCases
    {
        const float Dt = 1 / 30f;
        const float Step = 0.02f;
        const float G = 9.81f;

        // Flags of the set-up (125 less the value 1, which names no constraint) and of the
        // flight (24 with all rotation frozen).
        const int SetUp = 124;
        const int Flight = 24 | 112;

        public static string States()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                PhysicsActor a = scene.physicsActor;
                Rigidbody body = scene.actor.rigidbody;
                checks.True("set-up: kinematic", body.isKinematic);
                checks.Equal("set-up constraints", (int)body.constraints, SetUp);
                checks.Near("at the spawn point", scene.actor.transform.position, new Vector3(-1.5f, 2, 0), 1e-6);
                a.Launch();
                checks.True("flight: dynamic", !body.isKinematic);
                checks.Equal("flight constraints", (int)body.constraints, Flight);
                checks.True("flight: rotation frozen", body.freezeRotation);
                checks.Near("launch push time", a.launchPushLeft, 1, 0);

                a.EnterPad(null);
                a.captureTime = 2;
                a.Capture(null);
                checks.True("on a pad and captured", a.IsOnPad() && a.IsCaptured());
                scene.actor.transform.position = new Vector3(4, 4, 0);
                a.HitHazard(true);
                checks.True("hazard B and frozen", a.Has(PhysicsActor.ActorFlag.HitHazardB) && a.Has(PhysicsActor.ActorFlag.Frozen));
                a.ResetActor();
                checks.Equal("reset clears every flag", a.state, 0);
                checks.True("reset: kinematic", body.isKinematic);
                checks.Equal("reset constraints", (int)body.constraints, SetUp);
                checks.Near("reset: at the spawn point", scene.actor.transform.position, new Vector3(-1.5f, 2, 0), 1e-6);
                checks.Near("reset: timers", a.captureTimeLeft + a.launchPushLeft + a.jumpTimeLeft + a.captureDelayLeft, 0, 0);

                // A hinge added to the actor (as a rope might) goes with the reset.
                scene.actor.AddComponent(typeof(HingeJoint));
                a.ResetActor();
                checks.True("reset removes an added hinge", scene.actor.GetComponent(typeof(HingeJoint)) == null);

                // A launcher holding the actor is disarmed by the reset.
                Launcher launcher = (Launcher)scene.other.AddComponent(typeof(Launcher));
                launcher.armed = true;
                a.Capture(launcher);
                a.ResetActor();
                checks.True("reset disarms the captor", !launcher.armed && a.captor == null);
            }
            return checks.Report();
        }

        public static string Tilt()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                PhysicsActor a = scene.physicsActor;
                Rigidbody body = scene.actor.rigidbody;
                a.Launch();
                float[] tilts = {0.5f, 0.9f, -0.2f, 20, -20, 0};
                float[] speeds = {12.5f, 22.5f, -5, 300, -300, 0};
                for (int i = 0; i < tilts.Length; ++i)
                {
                    body.velocity = new Vector3(7, -3, 2);
                    a.StepForces(Dt, true, false, tilts[i], scene.hud);
                    checks.Near("tilt " + tilts[i] + " velocity", body.velocity, new Vector3(speeds[i], -3, 0), 1e-4);
                }
                // With the whole frame as the factor the turn arrives: tilt 0 faces -x, a right
                // tilt +x.
                a.StepForces(1, true, false, 0, scene.hud);
                checks.Near("tilt 0 faces -x", scene.actor.transform.forward, new Vector3(-1, 0, 0), 1e-4);
                a.StepForces(1, true, false, 0.3f, scene.hud);
                checks.Near("a right tilt faces +x", scene.actor.transform.forward, new Vector3(1, 0, 0), 1e-4);

                // Before the launch nothing steers.
                body.velocity = new Vector3(7, -3, 2);
                a.StepForces(Dt, false, false, 0.5f, scene.hud);
                checks.Near("not running: velocity kept (z frozen in flight)", body.velocity, new Vector3(7, -3, 0), 1e-4);

                // A jump needs a pad: button 0 elsewhere does nothing.
                scene.Buttons(0, 1, 0);
                a.StepForces(Dt, true, false, 0, scene.hud);
                checks.Near("no pad, no jump", a.jumpTimeLeft, 0, 0);
                TriggerZone pad = (TriggerZone)scene.other.AddComponent(typeof(TriggerZone));
                a.EnterPad(pad);
                a.StepForces(Dt, true, false, 0, scene.hud);
                checks.Near("on a pad button 0 jumps", a.jumpTimeLeft, 0.5f, 0);
                a.LeavePad();
                checks.True("left the pad", !a.IsOnPad() && a.pad == null);

                // Timers run only in flight.
                a.jumpTimeLeft = 0.5f;
                a.StepTimers(0.2f, false);
                checks.Near("timers wait before the launch", a.jumpTimeLeft, 0.5f, 0);
                a.StepTimers(0.2f, true);
                checks.Near("timers run in flight", a.jumpTimeLeft, 0.3f, 1e-6);
            }
            return checks.Report();
        }

        public static string Capture()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                PhysicsActor a = scene.physicsActor;
                Rigidbody body = scene.actor.rigidbody;
                Launcher launcher = (Launcher)scene.other.AddComponent(typeof(Launcher));
                launcher.strength = 2;
                a.Launch();
                body.velocity = new Vector3(5, 5, 0);

                // captureTime 0: the capture ends in the first running frame, unpushed.
                a.Capture(launcher);
                checks.Near("captured: stopped", body.velocity, Vector3.zero, 0);
                checks.True("captured", a.IsCaptured());
                a.StepForces(Dt, false, false, 0, scene.hud);
                checks.True("still captured before running", a.IsCaptured());
                a.StepTimers(Dt, true);
                a.StepForces(Dt, true, false, 0, scene.hud);
                checks.True("released in the first running frame", !a.IsCaptured() && a.captor == null);

                // captureTime 1: the hold of 1 s runs first, then the push time.
                a.captureTime = 1;
                a.Capture(launcher);
                a.StepTimers(0.5f, true);
                checks.Near("hold counts down", a.captureDelayLeft, 0.5f, 1e-6);
                checks.Near("push waits for the hold", a.captureTimeLeft, 1, 0);
                a.StepTimers(0.6f, true);
                checks.Near("push counts once the hold is over", a.captureTimeLeft, 0.4f, 1e-6);
                a.StepTimers(0.5f, true);
                a.StepForces(Dt, true, false, 0, scene.hud);
                checks.True("the push ends the capture", !a.IsCaptured());
            }
            return checks.Report();
        }

        static LeverScene s_Scene;
        static PhysicsActor s_Mover, s_LeftMover, s_Jumper, s_Captive;

        static PhysicsActor Flyer(string name, Vector3 position)
        {
            GameObject o = s_Scene.Make(name, position);
            o.AddComponent(typeof(BoxCollider));
            Rigidbody body = (Rigidbody)o.AddComponent(typeof(Rigidbody));
            body.mass = 1;
            body.drag = 0;
            PhysicsActor a = (PhysicsActor)o.AddComponent(typeof(PhysicsActor));
            a.Launch();
            body.velocity = Vector3.zero;
            return a;
        }

        // Buttons 3 and 2 push ±400; a jump pushes 300 up; a launcher of strength 2 pushes
        // (2 × 0.35, 0.75, 0) × 1000 once its hold is over.
        public static string ForcesPrepare()
        {
            s_Scene = new LeverScene(false, 0);
            Checks checks = new Checks();
            s_Mover = Flyer("Mover", new Vector3(10, 20, 0));
            s_LeftMover = Flyer("LeftMover", new Vector3(20, 20, 0));
            s_Jumper = Flyer("Jumper", new Vector3(30, 20, 0));
            s_Captive = Flyer("Captive", new Vector3(40, 20, 0));

            HudOverlay hud = s_Scene.hud;
            s_Scene.Buttons(1 << 3, 0, 0);
            s_Mover.StepForces(Dt, true, true, 0, hud);
            s_Scene.Buttons(1 << 2, 0, 0);
            s_LeftMover.StepForces(Dt, true, true, 0, hud);

            TriggerZone pad = (TriggerZone)s_Scene.other.AddComponent(typeof(TriggerZone));
            s_Jumper.EnterPad(pad);
            s_Scene.Buttons(0, 1, 0);
            s_Jumper.StepForces(Dt, true, true, 0, hud);
            checks.Near("jump time", s_Jumper.jumpTimeLeft, 0.5f, 0);

            Launcher launcher = (Launcher)s_Scene.other.AddComponent(typeof(Launcher));
            launcher.strength = 2;
            s_Captive.captureTime = 1;
            s_Captive.Capture(launcher);
            s_Captive.StepTimers(0.9f, true);
            s_Captive.StepTimers(0.2f, true);
            s_Scene.Buttons(0, 0, 0);
            s_Captive.StepForces(Dt, true, true, 0, hud);
            checks.True("still captured while pushing", s_Captive.IsCaptured());
            return checks.Report();
        }

        public static string ForcesCheck()
        {
            Checks checks = new Checks();
            float fall = -G * Step;
            checks.Near("button 3 adds 400", s_Mover.rigidbody.velocity, new Vector3(400 * Step, fall, 0), 1e-3);
            checks.Near("button 2 adds -400", s_LeftMover.rigidbody.velocity, new Vector3(-400 * Step, fall, 0), 1e-3);
            checks.Near("a jump adds 300 up", s_Jumper.rigidbody.velocity, new Vector3(0, 300 * Step + fall, 0), 1e-3);
            checks.Near("a launcher's push", s_Captive.rigidbody.velocity,
                        new Vector3(2 * 0.35f * 1000 * Step, 0.75f * 1000 * Step + fall, 0), 1e-3);
            s_Scene.Dispose();
            s_Scene = null;
            return checks.Report();
        }

        // A hazard leaves the actor asleep where it was, whatever the tilt or the buttons.
        public static string HazardPrepare()
        {
            s_Scene = new LeverScene(false, 0);
            Checks checks = new Checks();
            s_Mover = Flyer("Caught", new Vector3(10, 20, 0));
            s_Mover.rigidbody.velocity = new Vector3(3, 4, 0);
            s_Mover.HitHazard(false);
            checks.True("hazard A and frozen", s_Mover.Has(PhysicsActor.ActorFlag.HitHazardA) &&
                                               s_Mover.Has(PhysicsActor.ActorFlag.Frozen));
            s_Mover.StepForces(Dt, true, false, 0.9f, s_Scene.hud);
            s_Scene.Buttons(1 << 3, 1, 0);
            s_Mover.StepForces(Dt, true, true, 0.9f, s_Scene.hud);
            checks.True("asleep", s_Mover.rigidbody.IsSleeping());
            return checks.Report();
        }

        public static string HazardCheck()
        {
            Checks checks = new Checks();
            checks.True("still asleep after a step", s_Mover.rigidbody.IsSleeping());
            checks.Near("still where it was caught", s_Mover.transform.position, new Vector3(10, 20, 0), 1e-4);
            s_Mover.StepForces(Dt, true, false, 0.9f, s_Scene.hud);
            checks.Near("no velocity", s_Mover.rigidbody.velocity, Vector3.zero, 1e-6);
            s_Scene.Dispose();
            s_Scene = null;
            return checks.Report();
        }
    }
}

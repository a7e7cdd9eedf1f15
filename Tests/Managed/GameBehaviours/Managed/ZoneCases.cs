using TolvuEngine;

namespace TolvuGameTests
{
    // The level's zones: bounce pads' forces worked out by hand from the pad's up direction and
    // the actor's speed, the launcher's capture, the goal's single firing and hold, and the
    // hazards' marks.
    public static class ZoneCases
    {
        static TriggerZone Pad(LeverScene scene, Vector3 position, float degrees, bool twoSided)
        {
            GameObject pad = scene.Make("Pad", position);
            pad.transform.rotation = Quaternion.AngleAxis(degrees, Vector3.forward);
            GameObject surface = scene.Make(GameNames.PadSurfaceName, Vector3.zero);
            surface.transform.parent = pad.transform;
            surface.transform.localPosition = Vector3.zero;
            surface.AddComponent(typeof(BoxCollider));
            // The pad's clip: its surface bobs.
            Animation clips = (Animation)pad.AddComponent(typeof(Animation));
            AnimationClip bounce = new AnimationClip();
            bounce.SetCurve(GameNames.PadSurfaceName, typeof(Transform), "localPosition.y",
                            AnimationCurve.LinearRamp(0, 0, 0.25f, 0.1f));
            clips.AddClip(bounce, GameNames.PadAnimationName);
            TriggerZone zone = (TriggerZone)pad.AddComponent(typeof(TriggerZone));
            zone.twoSided = twoSided;
            zone.Begin();
            return zone;
        }

        public static string Pads()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                PhysicsActor a = scene.physicsActor;
                Rigidbody body = scene.actor.rigidbody;
                a.Launch();
                Collider actor = scene.actor.collider;

                // Upright, the actor above: fx = |vx| × 0.85 × 0 × 90 = 0; fy = 5 × 0.85 × 90
                // = 382.5, below the least lift 400 × 1, so 400.
                TriggerZone upright = Pad(scene, new Vector3(-1.5f, 0, 0), 0, false);
                body.velocity = new Vector3(10, -5, 0);
                upright.Stayed(actor);
                checks.Near("slow hit: least lift", upright.force, new Vector3(0, 400, 0), 1e-3);
                checks.Near("animation speed lerp(0.75, 1.75, 400 / 1350)", upright.animationSpeed, 0.75 + 400.0 / 1350, 1e-5);
                AnimationState bob = upright.animation[GameNames.PadAnimationName];
                checks.Near("the pad's clip plays at that speed", bob.speed, 0.75 + 400.0 / 1350, 1e-5);
                checks.True("the pad's clip plays", upright.animation.IsPlaying(GameNames.PadAnimationName));
                checks.True("the actor stands in the pad", a.IsOnPad() && a.pad == upright);
                checks.Near("the surface sinks by 0.055", upright.transform.Find(GameNames.PadSurfaceName).position,
                            new Vector3(-1.5f, -0.055f, 0), 1e-6);
                body.velocity = new Vector3(20, -30, 0);
                upright.Stayed(actor);
                checks.Near("fast hit: fy = 30 × 0.85 × 90", upright.force, new Vector3(0, 2295, 0), 1e-2);
                checks.Near("animation speed clamped at 1.75", upright.animationSpeed, 1.75, 1e-6);
                checks.Near("the clip's speed clamped at 1.75", bob.speed, 1.75, 1e-6);

                // Tilted 30° about z: dir = (-0.5, cos 30°); fx = 10 × 0.85 × -0.5 × 90 = -382.5;
                // fy = 5 × 0.85 × 0.8660254 × 90 = 331.27, below 400 × 0.8660254 = 346.41.
                TriggerZone tilted = Pad(scene, new Vector3(-1.5f, 0, 0), 30, false);
                body.velocity = new Vector3(10, -5, 0);
                tilted.Stayed(actor);
                checks.Near("tilted fx", tilted.force.x, -382.5, 1e-2);
                checks.Near("tilted least lift", tilted.force.y, 346.41016, 1e-2);

                // Any collider inside makes the pad work out its force from the actor's speed.
                TriggerZone other = Pad(scene, new Vector3(5, 0, 0), 0, false);
                body.velocity = new Vector3(0, -20, 0);
                other.Stayed(scene.other.collider);
                checks.Near("any collider: force", other.force, new Vector3(0, 20 * 0.85f * 90, 0), 1e-2);

                // One-sided from below: the actor passes through, and the surface is solid again
                // once it leaves.
                TriggerZone above = Pad(scene, new Vector3(-1.5f, 8, 0), 0, false);
                above.Stayed(actor);
                Collider surface = above.transform.Find(GameNames.PadSurfaceName).collider;
                checks.True("entered from below: passes", above.below && surface.isTrigger);
                above.Entered(actor);
                checks.True("no entry while below", a.pad != above);
                above.Left(actor);
                checks.True("left: solid again", !above.below && !above.inside && !surface.isTrigger && !a.IsOnPad());

                // Two-sided from below: thrown back down, the surface raised.
                TriggerZone both = Pad(scene, new Vector3(-1.5f, 8, 0), 0, true);
                body.velocity = new Vector3(0, 10, 0);
                both.Stayed(actor);
                checks.Near("two-sided: flipped", both.force, new Vector3(0, -10 * 0.85f * 90, 0), 1e-2);
                checks.Near("two-sided: surface raised", both.transform.Find(GameNames.PadSurfaceName).position,
                            new Vector3(-1.5f, 8.055f, 0), 1e-5);

                // Entering: the actor stands in the pad only when it arrives with no vertical speed.
                a.LeavePad();
                TriggerZone entry = Pad(scene, new Vector3(-1.5f, 0, 0), 0, false);
                body.velocity = new Vector3(3, -1, 0);
                entry.Entered(actor);
                checks.True("entered moving: inside, not standing", entry.inside && !a.IsOnPad());
                body.velocity = new Vector3(3, 0, 0);
                entry.Entered(actor);
                checks.True("entered level: standing", a.pad == entry);
            }
            return checks.Report();
        }

        public static string LauncherAndGoal()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                PhysicsActor a = scene.physicsActor;
                a.Launch();
                Launcher launcher = (Launcher)scene.other.AddComponent(typeof(Launcher));
                scene.Buttons(0, 1, 0);
                launcher.Step(scene.hud, a);
                checks.True("unarmed: no capture", !a.IsCaptured());
                launcher.armed = true;
                scene.Buttons(0, 0, 0);
                launcher.Step(scene.hud, a);
                checks.True("armed, no press: no capture", !a.IsCaptured() && launcher.armed);
                scene.Buttons(0, 1, 0);
                launcher.Step(scene.hud, a);
                checks.True("armed and pressed: captured", a.IsCaptured() && a.captor == launcher && !launcher.armed);

                GameObject goalObject = scene.Make("Goal", new Vector3(30, 2, 0));
                GameObject marker = scene.Make(GameNames.NextMarkerName, Vector3.zero);
                marker.transform.parent = goalObject.transform;
                marker.transform.position = new Vector3(40, 0, 0);
                GoalZone goal = (GoalZone)goalObject.AddComponent(typeof(GoalZone));
                goal.Begin();
                checks.Near("next position from the marker", goal.NextPosition(), new Vector3(40, 0, 0), 1e-6);
                goal.Entered(scene.other.collider);
                checks.True("another collider reaches nothing", !goal.triggered);
                goal.Entered(scene.actor.collider);
                checks.True("reached", goal.triggered && scene.controller.goalObject == goalObject);
                checks.Near("the attempt ends after 2 s", scene.controller.endTimer, 2, 0);
                scene.controller.endTimer = -1;
                scene.controller.goalObject = null;
                goal.Entered(scene.actor.collider);
                checks.True("a second arrival does nothing", scene.controller.goalObject == null && scene.controller.endTimer == -1);
                // 0.5 s of fixed steps of 0.02 s.
                int steps = 0;
                while (goal.holdTimer > 0 && steps < 100)
                {
                    goal.Hold(0.02f);
                    checks.True("held asleep at step " + steps, scene.actor.rigidbody.IsSleeping());
                    steps++;
                }
                checks.Equal("the hold lasts 25 steps", steps, 25);
                goal.RemoveMarker();
                checks.True("the marker goes", !goal.HasNextPosition());

                GameObject bare = scene.Make("BareGoal", Vector3.zero);
                GoalZone bareGoal = (GoalZone)bare.AddComponent(typeof(GoalZone));
                bareGoal.Begin();
                checks.True("a goal without its marker has no next place", !bareGoal.HasNextPosition());

                // Hazards: their own flag and Frozen; the attempt ends as a failure after 2 s.
                a.ResetActor();
                a.Launch();
                HazardZone.Hit(scene.actor.collider, false);
                checks.True("hazard A", a.Has(PhysicsActor.ActorFlag.HitHazardA) && a.Has(PhysicsActor.ActorFlag.Frozen) &&
                                        !a.Has(PhysicsActor.ActorFlag.HitHazardB));
                checks.True("a failure after 2 s", scene.controller.endTimer == 2 && !scene.controller.endSuccess);
                a.ResetActor();
                HazardZone.Hit(scene.actor.collider, true);
                checks.True("hazard B", a.Has(PhysicsActor.ActorFlag.HitHazardB) && a.Has(PhysicsActor.ActorFlag.Frozen) &&
                                        !a.Has(PhysicsActor.ActorFlag.HitHazardA));
                a.ResetActor();
                HazardZone.Hit(scene.other.collider, false);
                checks.Equal("another collider: no hazard", a.state, 0);
            }
            return checks.Report();
        }

        // A goal without its marker and a pad without its surface each say so once; the pad
        // still works out its force and the goal still ends the attempt.
        public static string MissingChildren()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                scene.physicsActor.Launch();
                GameObject padObject = scene.Make("BarePad", new Vector3(-1.5f, 0, 0));
                TriggerZone pad = (TriggerZone)padObject.AddComponent(typeof(TriggerZone));
                pad.Begin();
                pad.Begin();
                scene.actor.rigidbody.velocity = new Vector3(0, -10, 0);
                pad.Stayed(scene.actor.collider);
                pad.Left(scene.actor.collider);
                checks.Near("a bare pad still throws", pad.force, new Vector3(0, 10 * 0.85f * 90, 0), 1e-2);
                GameObject goalObject = scene.Make("BareGoal", new Vector3(9, 0, 0));
                GoalZone goal = (GoalZone)goalObject.AddComponent(typeof(GoalZone));
                goal.Begin();
                goal.Begin();
                goal.Entered(scene.actor.collider);
                goal.RemoveMarker();
                checks.True("a bare goal still succeeds", scene.controller.goalObject == goalObject && scene.controller.endSuccess);
                checks.True("with nowhere to move the lever", !goal.HasNextPosition());
            }
            return checks.Report();
        }

        public static string Camera()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                GameObject destination = scene.Make(GameNames.DestinationName, new Vector3(60, 1, 0));
                scene.controller.destination = destination;
                GameObject rig = scene.Make(GameNames.CameraRigName, Vector3.zero);
                FollowCamera camera = (FollowCamera)rig.AddComponent(typeof(FollowCamera));
                GameObject gestures = scene.Make("Gestures", Vector3.zero);
                TouchGesture g = (TouchGesture)gestures.AddComponent(typeof(TouchGesture));
                camera.Setup();
                checks.Near("set up at the actor's x", rig.transform.position, new Vector3(-1.5f, 12, -45), 1e-5);
                // Centre (0, 1, 0) and (60, 1, 0): (30, 1, 0), span 60: p = (30, 1, 60 × -0.77596629).
                checks.Near("overview position", camera.overviewPosition, new Vector3(30, 15, 60 * -0.77596629f), 1e-4);
                checks.Near("overview look", camera.overviewLook, new Vector3(30, 1, 0), 1e-5);

                g.pinchDelta = 100;
                camera.Step(0, false, g);
                checks.Near("pinch in: -45 - 10 held at -40", camera.followOffset.z, -40, 0);
                checks.Near("the depth is carried", GameSession.Instance.cameraDepth, -40, 0);
                g.pinchDelta = -400;
                camera.Step(0, false, g);
                checks.Near("pinch out: held at -15", camera.followOffset.z, -15, 0);
                g.pinchDelta = 30;
                camera.Step(0, false, g);
                checks.Near("pinch within the range", camera.followOffset.z, -18, 1e-5);
                g.pinchDelta = 0;

                float[] starts = {-100, -100, -320, -320};
                float[] drags = {30, 60, -11, -10};
                float[] pans = {30, 0, 0, -10};
                for (int i = 0; i < starts.Length; ++i)
                {
                    camera.panOffset = 0;
                    rig.transform.position = new Vector3(starts[i], 0, 0);
                    g.dragDelta = new Vector2(drags[i], 0);
                    camera.Step(0, false, g);
                    checks.Near("pan from " + starts[i] + " by " + drags[i], camera.panOffset, pans[i], 0);
                }
                g.dragDelta = new Vector2(40, 0);
                camera.panOffset = 0;
                rig.transform.position = new Vector3(-100, 0, 0);
                camera.Step(0, true, g);
                checks.Near("no pan in flight", camera.panOffset, 0, 0);
                g.dragDelta = Vector2.zero;

                // Following, at x velocity 100 the lead is 20, not 50; a frame of 1 s gives
                // factors of 5 and 2, both held at 1, so the camera arrives.
                scene.physicsActor.Launch();
                scene.actor.rigidbody.velocity = new Vector3(100, 0, 0);
                camera.following = true;
                camera.followOffset = new Vector3(10, 10, -45);
                camera.Step(1, true, g);
                Vector3 a = scene.actor.transform.position;
                checks.Near("lead 20", rig.transform.position, new Vector3(a.x + 20, a.y + 10, a.z - 45), 1e-4);
                checks.Near("look point", camera.lookPoint, new Vector3(a.x + 20, a.y + 10, a.z), 1e-4);
                // A frame of 0.1 s: a factor of 0.5 for the position.
                rig.transform.position = new Vector3(a.x, a.y, a.z);
                camera.Step(0.1f, true, g);
                checks.Near("half way at dt × 5", rig.transform.position, new Vector3(a.x + 10, a.y + 5, a.z - 22.5f), 1e-4);

                // Overview again; after ResetPan its look point eases to the centre at rate 2.
                camera.ToggleView();
                checks.True("overview", !camera.following);
                camera.lookPoint = Vector3.zero;
                camera.panOffset = 7;
                camera.ResetPan();
                checks.Near("pan cleared", camera.panOffset, 0, 0);
                camera.Step(0.1f, true, g);
                checks.Near("look eases at 0.2", camera.lookPoint, new Vector3(30, 1, 0) * 0.2f, 1e-4);
            }
            return checks.Report();
        }
    }
}

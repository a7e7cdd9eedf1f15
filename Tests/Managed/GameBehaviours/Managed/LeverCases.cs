using TolvuEngine;

namespace TolvuGameTests
{
    // The lever's pieces: the pivot's and the weight's slides by touch and by buttons, when the
    // handles may move, the moves to a new place and the release by the trigger.
    public static class LeverCases
    {
        const float Dt = 1 / 30f;

        public static string Pivot()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                HingeDragHandle pivot = scene.pivotHandle;
                checks.Near("half width from the plank's bounds", scene.plankPiece.halfWidth, 2, 1e-6);
                float[] moves = {0.1f, 0.1f, 0.1f, -0.3f, -0.3f, 0.05f};
                float[] offsets = {0.1f, 0.2f, 0.25f, -0.05f, -0.25f, -0.2f};
                for (int i = 0; i < moves.Length; ++i)
                {
                    pivot.Move(moves[i]);
                    checks.Near("offset after move " + i, pivot.offset, offsets[i], 1e-6);
                    checks.Near("handle x after move " + i, scene.pivot.transform.position.x, offsets[i], 1e-6);
                    checks.Near("handle y after move " + i, scene.pivot.transform.position.y, 0.8f, 1e-6);
                    checks.Near("anchor x after move " + i, scene.hinge.anchor.x, offsets[i] / 2, 1e-6);
                }

                // Buttons 3 and 2 slide by 1.5 × dt and stop at the limit.
                pivot.ResetPose();
                checks.Near("reset anchor", scene.hinge.anchor.x, 0, 0);
                scene.Buttons(1 << 3, 0, 0);
                pivot.StepButtons(scene.hud, Dt);
                checks.Near("button 3 step", pivot.offset, 1.5f * Dt, 1e-6);
                for (int i = 0; i < 10; ++i)
                    pivot.StepButtons(scene.hud, Dt);
                checks.Near("button 3 stops at the limit", pivot.offset, 0.25f, 0);
                scene.Buttons(1 << 2, 0, 0);
                pivot.StepButtons(scene.hud, Dt);
                checks.Near("button 2 step", pivot.offset, 0.25f - 1.5f * Dt, 1e-6);
                for (int i = 0; i < 20; ++i)
                    pivot.StepButtons(scene.hud, Dt);
                checks.Near("button 2 stops at the limit", pivot.offset, -0.25f, 0);
                checks.Near("anchor at the left limit", scene.hinge.anchor.x, -0.125f, 1e-6);
            }
            return checks.Report();
        }

        public static string Touch()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                HingeDragHandle pivot = scene.pivotHandle;
                DragHandle weight = scene.weightHandle;

                // A touch that began off the box moves nothing, even over the box later.
                pivot.StepTouch(true, TouchPhase.Began, new Vector2(10, 10), false, Dt);
                pivot.StepTouch(true, TouchPhase.Moved, new Vector2(16, 10), false, Dt);
                checks.True("began off the box: no drag", !pivot.IsDragging());
                checks.Near("began off the box: no move", pivot.offset, 0, 0);

                // Began on the box: Δx 6 px moves 6 × dt × 1.5 × 0.35; it goes on off the box.
                pivot.StepTouch(true, TouchPhase.Began, new Vector2(100, 10), true, Dt);
                checks.True("began on the box: dragging", pivot.IsDragging());
                pivot.StepTouch(true, TouchPhase.Moved, new Vector2(106, 10), false, Dt);
                checks.Near("pivot drag step", pivot.offset, 6 * Dt * 1.5f * 0.35f, 1e-6);
                pivot.StepTouch(true, TouchPhase.Stationary, new Vector2(106, 10), false, Dt);
                pivot.StepTouch(true, TouchPhase.Moved, new Vector2(102, 10), false, Dt);
                checks.Near("pivot drag back", pivot.offset, 2 * Dt * 1.5f * 0.35f, 1e-6);
                pivot.StepTouch(true, TouchPhase.Moved, new Vector2(902, 10), false, Dt);
                checks.Near("pivot drag clamped", pivot.offset, 0.25f, 0);
                pivot.StepTouch(true, TouchPhase.Ended, new Vector2(902, 10), false, Dt);
                checks.True("lifted: no drag", !pivot.IsDragging());
                pivot.StepTouch(true, TouchPhase.Began, new Vector2(100, 10), true, Dt);
                pivot.StepTouch(false, TouchPhase.Moved, Vector2.zero, false, Dt);
                checks.True("a frame without touches ends the drag", !pivot.IsDragging());

                // The weight: Δy 10 px moves 10 × dt × 3 × 0.1, the body with it, clamped to ±1.35.
                float y0 = scene.weight.transform.position.y;
                weight.StepTouch(true, TouchPhase.Began, new Vector2(50, 200), true, Dt);
                weight.StepTouch(true, TouchPhase.Moved, new Vector2(50, 210), false, Dt);
                checks.Near("weight drag step", weight.offset, 10 * Dt * 3 * 0.1f, 1e-6);
                checks.Near("weight height", scene.weight.transform.position.y, y0 + 10 * Dt * 3 * 0.1f, 1e-5);
                weight.StepTouch(true, TouchPhase.Moved, new Vector2(50, 2210), false, Dt);
                checks.Near("weight drag clamped", weight.offset, 1.35f, 0);
                checks.Near("weight height at the limit", scene.weight.transform.position.y, y0 + 1.35f, 1e-5);
                weight.StepTouch(true, TouchPhase.Moved, new Vector2(50, -8000), false, Dt);
                checks.Near("weight drag clamped down", weight.offset, -1.35f, 0);
                checks.Near("weight height at the lower limit", scene.weight.transform.position.y, y0 - 1.35f, 1e-5);
            }
            return checks.Report();
        }

        public static string WeightButtons()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                DragHandle weight = scene.weightHandle;
                float y0 = scene.weight.transform.position.y;
                // 0.1 per step: 14 steps reach 1.4, past the limit of 1.35, then it stops.
                scene.Buttons(1 << 4, 0, 0);
                for (int i = 0; i < 20; ++i)
                    weight.StepButtons(scene.hud, 1 / 30f);
                checks.Near("button 4 passes the limit by one step", weight.offset, 1.4f, 1e-5);
                checks.Near("and the body with it", scene.weight.transform.position.y, y0 + 1.4f, 1e-5);
                scene.Buttons(1 << 5, 0, 0);
                for (int i = 0; i < 40; ++i)
                    weight.StepButtons(scene.hud, 1 / 30f);
                checks.Near("button 5 passes the lower limit by one step", weight.offset, -1.4f, 1e-4);
                checks.Near("and the body down with it", scene.weight.transform.position.y, y0 - 1.4f, 1e-4);
                weight.ResetPose();
                checks.Near("home again", scene.weight.transform.position.y, y0, 0);
            }
            return checks.Report();
        }

        public static string Locked()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                GameSession game = GameSession.Instance;
                checks.True("set-up: live", HandleDrag.SetUpLive(game));
                game.started = false;
                checks.True("before the countdown ends: still", !HandleDrag.SetUpLive(game));
                game.started = true;
                scene.controller.halted = true;
                checks.True("halted: still", !HandleDrag.SetUpLive(game));
                scene.controller.halted = false;
                scene.controller.attemptStarted = true;
                checks.True("after the start button: still", !HandleDrag.SetUpLive(game));
                scene.controller.attemptStarted = false;
                game.controller = null;
                checks.True("no controller: still", !HandleDrag.SetUpLive(game));
            }
            return checks.Report();
        }

        public static string MoveTo()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                scene.weightHandle.xOffset = 0.75f;
                scene.pivotHandle.Move(0.2f);
                scene.weightHandle.Move(0.5f);
                Vector3 p = new Vector3(20, 7, 3);
                scene.coordinator.MoveTo(p);
                checks.Near("the coordinator takes x and z", scene.root.transform.position, new Vector3(20, 0, 3), 1e-5);
                checks.Near("the plank takes x only", scene.plank.transform.position, new Vector3(20, 1, 0), 1e-5);
                checks.Near("the pivot takes x only", scene.pivot.transform.position, new Vector3(20, 0.8f, 0), 1e-5);
                checks.Near("the pivot's base follows its parent", scene.pivotHandle.basePosition, new Vector3(20, 0, 3), 1e-5);
                checks.Near("the pivot's offset is cleared", scene.pivotHandle.offset, 0, 0);
                checks.Near("the hinge is centred again", scene.hinge.anchor.x, 0, 0);
                checks.Near("the weight takes x plus its offset", scene.weight.transform.position, new Vector3(20.75f, 3, 0), 1e-5);
                checks.Near("the weight's offset is cleared", scene.weightHandle.offset, 0, 0);
                checks.Near("the trigger", scene.trigger.transform.position, new Vector3(21.5f, 8.5f, 3), 1e-5);
                checks.Near("the spawn point", scene.coordinator.SpawnPoint(), new Vector3(18.5f, 2, 0), 1e-5);
                checks.True("kinematic again", scene.plank.rigidbody.isKinematic && scene.weight.rigidbody.isKinematic &&
                                               scene.pivot.rigidbody.isKinematic);
            }
            return checks.Report();
        }

        public static string Release()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                GameSession game = GameSession.Instance;
                scene.controller.attemptStarted = true;
                scene.coordinator.StartAttempt();
                checks.True("dropped: dynamic", !scene.weight.rigidbody.isKinematic);
                checks.True("dropped: gravity", scene.weight.rigidbody.useGravity);
                checks.Equal("dropped: z frozen", (int)scene.weight.rigidbody.constraints, 8);

                scene.weightHandle.Touched(scene.other.collider);
                checks.True("another contact releases nothing", scene.plank.rigidbody.isKinematic &&
                                                                scene.pivot.rigidbody.isKinematic &&
                                                                scene.actor.rigidbody.isKinematic && !game.running);

                scene.weightHandle.Touched(scene.trigger.collider);
                checks.True("the plank is free", !scene.plank.rigidbody.isKinematic);
                checks.Equal("the plank's x is held", (int)scene.plank.rigidbody.constraints, 2);
                checks.True("the pivot is free", !scene.pivot.rigidbody.isKinematic);
                checks.Equal("the pivot's z is held", (int)scene.pivot.rigidbody.constraints, 8);
                checks.True("the actor is thrown", !scene.actor.rigidbody.isKinematic);
                checks.True("running", game.running);
                checks.Near("the launch push runs", scene.physicsActor.launchPushLeft, 1, 0);

                // A second touch of the trigger in the same flight throws nothing again.
                scene.physicsActor.launchPushLeft = 0.25f;
                scene.weightHandle.Touched(scene.trigger.collider);
                checks.Near("no second launch", scene.physicsActor.launchPushLeft, 0.25f, 0);

                // Back home after the attempt.
                game.running = false;
                scene.controller.attemptStarted = false;
                scene.coordinator.ResetAll();
                scene.physicsActor.ResetActor();
                checks.True("all kinematic again", scene.plank.rigidbody.isKinematic && scene.pivot.rigidbody.isKinematic &&
                                                   scene.weight.rigidbody.isKinematic && scene.actor.rigidbody.isKinematic);
                checks.Near("the weight home", scene.weight.transform.position, new Vector3(1.5f, 3, 0), 1e-6);
                checks.Near("the actor at the spawn point", scene.actor.transform.position, new Vector3(-1.5f, 2, 0), 1e-6);

                // The set-up release: before the start button the trigger releases nothing.
                scene.weightHandle.Touched(scene.trigger.collider);
                checks.True("no release during set-up", scene.plank.rigidbody.isKinematic && !game.running);
            }
            return checks.Report();
        }
    }
}

using System;
using TolvuEngine;

namespace TolvuGameTests
{
    // The trajectory preview against the rigid-lever model worked out here in double, the
    // dots' places on the projectile curve, their life around an attempt and the set-ups that
    // have no real throw.
    public static class PreviewCases
    {
        const float Dt = 1 / 30f;

        struct Throw
        {
            public bool real;
            public double angle, spin, speed;
        }

        // τ = mW g (xW - xP); I = mP L² / 12 + mP d², d = |xH - xP|; α = τ / I;
        // a = |xH - xA| α; θ = asin(1 - (mP a)² / (mA g)²) / 2; angle = π/2 - θ;
        // spin = √(2 angle / α); speed = a × spin.
        static Throw Model(LeverScene scene)
        {
            double g = -Physics.gravity.y;
            double xW = scene.weight.transform.position.x, xP = scene.plank.transform.position.x;
            double xH = scene.pivot.transform.position.x, xA = scene.actor.transform.position.x;
            double mW = scene.weight.rigidbody.mass, mP = scene.plank.rigidbody.mass, mA = scene.actor.rigidbody.mass;
            double length = scene.plank.collider.bounds.size.x;
            double alpha = mW * g * (xW - xP) / (mP * length * length / 12 + mP * (xH - xP) * (xH - xP));
            double a = Math.Abs(xH - xA) * alpha;
            double sine = 1 - (mP * a) * (mP * a) / ((mA * g) * (mA * g));
            Throw t = new Throw();
            t.real = alpha > 0 && sine >= -1 && sine <= 1;
            t.angle = Math.PI / 2 - 0.5 * Math.Asin(sine);
            t.spin = Math.Sqrt(2 * t.angle / alpha);
            t.speed = a * t.spin;
            return t;
        }

        static bool Shown(TrajectoryPreview preview)
        {
            if (preview.dots == null)
                return false;
            foreach (GameObject dot in preview.dots)
                if (dot == null || !dot.active)
                    return false;
            return true;
        }

        public static string Formula()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(true, 20))
            {
                TrajectoryPreview preview = scene.preview;
                // By hand for the scene as made (pivot centred, actor of mass 1, g the float
                // 9.81): τ 7.3575003, I 2.6666667, α 2.7590626, a 4.1385939, 1 - q1/q2 0.2880859,
                // angle 1.4246826, spin time 1.0162330, speed 4.2057756.
                preview.Step(false, Dt);
                checks.Near("hand angle", preview.launchAngle, 1.4246826, 1e-6);
                checks.Near("hand spin time", preview.spinTime, 1.0162330, 1e-6);
                checks.Near("hand speed", preview.launchSpeed, 4.2057756, 1e-5);

                float[] offsets = {-0.25f, -0.1f, 0, 0.1f, 0.25f};
                float[] masses = {1, 1.5f, 4};
                foreach (float mass in masses)
                {
                    scene.actor.rigidbody.mass = mass;
                    foreach (float offset in offsets)
                    {
                        scene.pivotHandle.ResetPose();
                        scene.pivotHandle.Move(offset);
                        preview.Step(false, Dt);
                        Throw expected = Model(scene);
                        string row = "mass " + mass + " offset " + offset;
                        checks.True(row + " has a throw", expected.real && Shown(preview));
                        checks.Near(row + " angle", preview.launchAngle, expected.angle, 1e-5 * expected.angle);
                        checks.Near(row + " spin time", preview.spinTime, expected.spin, 1e-5 * expected.spin);
                        checks.Near(row + " speed", preview.launchSpeed, expected.speed, 1e-5 * expected.speed);
                    }
                }

                // A heavier actor makes 1 - q1/q2 larger, θ larger and the angle smaller.
                scene.pivotHandle.ResetPose();
                scene.actor.rigidbody.mass = 1;
                preview.Step(false, Dt);
                float light = preview.launchAngle;
                scene.actor.rigidbody.mass = 3;
                preview.Step(false, Dt);
                checks.True("a heavier actor gives a smaller angle", preview.launchAngle < light);
            }
            return checks.Report();
        }

        public static string Placement()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(true, 20))
            {
                TrajectoryPreview preview = scene.preview;
                scene.pivotHandle.Move(0.1f);
                preview.Step(false, Dt);
                checks.Equal("dot count", preview.dots.Length, 20);
                Vector3 a = scene.actor.transform.position;
                double g = -Physics.gravity.y;
                for (int j = 1; j <= 20; ++j)
                {
                    double t = preview.spinTime + j * 0.1;
                    double v = preview.launchSpeed, angle = preview.launchAngle;
                    Vector3 expected = new Vector3((float)(a.x + v * Math.Cos(angle) * t),
                                                   (float)(a.y + v * Math.Sin(angle) * t - 0.5 * g * t * t), a.z);
                    checks.Near("dot " + j, preview.dots[j - 1].transform.position, expected, 1e-4);
                }
                // The dots follow the set-up.
                Vector3 before = preview.dots[9].transform.position;
                scene.pivotHandle.Move(-0.2f);
                preview.Step(false, Dt);
                checks.True("a moved pivot moves the dots", (preview.dots[9].transform.position - before).magnitude > 1e-3);
            }
            return checks.Report();
        }

        public static string Attempts()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(true, 20))
            {
                TrajectoryPreview preview = scene.preview;
                int dotsBefore = LeverScene.CountNamed("Dot(Clone)");
                checks.Equal("twenty dots", dotsBefore, 20);
                for (int attempt = 0; attempt < 20; ++attempt)
                {
                    preview.Step(false, Dt);
                    scene.controller.attemptStarted = true;
                    scene.coordinator.StartAttempt();
                    checks.Near("keep time set by the start", preview.keepLeft, 4, 0);
                    // Attempts that end within the 4 s keep time (every other) and after it.
                    int frames = attempt % 2 == 0 ? 30 : 130;
                    for (int f = 1; f <= frames; ++f)
                    {
                        preview.Step(true, Dt);
                        if (f == 119)
                            checks.True("dots still there 119 frames after the start", preview.dots != null);
                        if (f == 120)
                            checks.True("dots gone 120 frames after the start", preview.dots == null);
                    }
                    scene.controller.attemptStarted = false;
                    scene.coordinator.ResetAll();
                    checks.True("dots back after attempt " + attempt, preview.dots != null && preview.dots.Length == 20);
                }
                checks.Equal("twenty attempts leave twenty dots", LeverScene.CountNamed("Dot(Clone)"), 20);
            }
            return checks.Report();
        }

        public static string NoThrow()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(true, 5))
            {
                TrajectoryPreview preview = scene.preview;
                preview.Step(false, Dt);
                checks.True("shown with a throw", Shown(preview));
                // α = 0: the weight above the plank's centre.
                scene.weight.transform.position = new Vector3(0, 3, 0);
                preview.Step(false, Dt);
                checks.True("weight above the centre: hidden", preview.dots != null && !preview.dots[0].active);
                // α < 0: the weight left of the centre turns the plank the other way.
                scene.weight.transform.position = new Vector3(-1, 3, 0);
                preview.Step(false, Dt);
                checks.True("weight left of the centre: hidden", !preview.dots[0].active);
                // 1 - q1/q2 below -1: a plank far heavier than the actor.
                scene.weight.transform.position = new Vector3(1.5f, 3, 0);
                scene.weight.rigidbody.mass = 50;
                preview.Step(false, Dt);
                checks.True("no arcsine: hidden", !preview.dots[0].active);
                scene.weight.rigidbody.mass = 0.5f;
                preview.Step(false, Dt);
                checks.True("a throw again: shown", Shown(preview));
            }
            return checks.Report();
        }

        // Each refused setting leaves the preview without dots; the host counts the log lines.
        public static string BadSettings()
        {
            Checks checks = new Checks();
            int[] counts = {65, -1};
            foreach (int count in counts)
                using (LeverScene scene = new LeverScene(true, count))
                {
                    scene.preview.Step(false, Dt);
                    scene.preview.Rebuild();
                    checks.True("dot count " + count + ": no dots", scene.preview.dots == null);
                }
            float[] steps = {0, -0.1f};
            foreach (float step in steps)
            {
                checks.True("time step " + step + ": no dots", MadeWith(delegate(TrajectoryPreview p) { p.timeStep = step; }));
            }
            checks.True("a prefab that is no game object: no dots",
                        MadeWith(delegate(TrajectoryPreview p) { p.dotPrefab = p.transform; }));
            checks.True("no prefab: no dots", MadeWith(delegate(TrajectoryPreview p) { p.dotPrefab = null; }));
            using (LeverScene scene = new LeverScene(true, 0))
                checks.Equal("zero dots is allowed", scene.preview.dots.Length, 0);
            return checks.Report();
        }

        delegate void Setting(TrajectoryPreview preview);

        // Whether a preview set up by the change before its start, in a lever of its own, is
        // left without dots through its start, a frame and a rebuild.
        static bool MadeWith(Setting change)
        {
            using (LeverScene scene = new LeverScene(false, 0))
            {
                TrajectoryPreview preview = (TrajectoryPreview)scene.root.AddComponent(typeof(TrajectoryPreview));
                preview.dotPrefab = scene.dot;
                preview.dotCount = 5;
                preview.timeStep = 0.1f;
                change(preview);
                preview.Begin();
                preview.Step(false, Dt);
                preview.Rebuild();
                return preview.dots == null;
            }
        }
    }
}

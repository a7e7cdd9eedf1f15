using TolvuEngine;

namespace TolvuGameTests
{
    // The rope: grabs by reach from the actor's hand, the stripped hanging copy, climbing from
    // link to link, the release's throw and the let-go when the flight ends.
    public static class RopeCases
    {
        const float Dt = 0.01f;

        // The lever scene's actor, launched, with its hand 3 above its centre at (-1.5, 5, 0),
        // and a rope of four links straight above it, 1 apart from y 5.5.
        sealed class RopeScene : System.IDisposable
        {
            public LeverScene scene = new LeverScene(false, 0);
            public GameObject hand, rope;
            public Rigidbody[] links = new Rigidbody[4];
            public LinkedBodyController controller;

            public RopeScene(float grabRadius)
            {
                hand = scene.Make(GameNames.GripName, Vector3.zero);
                hand.transform.parent = scene.actor.transform;
                hand.transform.localPosition = new Vector3(0, 3, 0);
                rope = scene.Make("Rope", new Vector3(-1.5f, 10, 0));
                for (int i = 0; i < links.Length; ++i)
                {
                    GameObject link = scene.Make("Link" + i, Vector3.zero);
                    link.transform.parent = rope.transform;
                    link.transform.position = new Vector3(-1.5f, 5.5f + i, 0);
                    link.AddComponent(typeof(BoxCollider));
                    links[i] = (Rigidbody)link.AddComponent(typeof(Rigidbody));
                    links[i].useGravity = false;
                    links[i].position = link.transform.position;
                }
                controller = (LinkedBodyController)rope.AddComponent(typeof(LinkedBodyController));
                controller.grabRadius = grabRadius;
                controller.Begin();
                scene.physicsActor.Launch();
                scene.controller.running = true;
            }

            public void Frame(int held, int pressed, int released)
            {
                scene.Buttons(held, pressed, released);
                controller.Step(scene.hud, scene.controller.running, Dt);
            }

            public Vector3 Under(Vector3 grip) { return grip - scene.actor.transform.up * 3; }

            // Copies that the rope destroyed go at the frame's end, which a case does not reach:
            // they go now, so that the next case's rope does not find their hands.
            public void Dispose()
            {
                foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                    if (found.name == GameNames.ActorName + "(Clone)")
                        Object.DestroyImmediate(found);
                scene.Dispose();
            }
        }

        public static string Grab()
        {
            Checks checks = new Checks();
            using (RopeScene r = new RopeScene(0.3f))
            {
                r.Frame(0, 1, 0);
                checks.True("no link in reach: nothing", !r.controller.attached && r.controller.hangingCopy == null);
            }
            using (RopeScene r = new RopeScene(1.6f))
            {
                checks.Equal("the links in order", r.controller.links.Length, 4);
                r.scene.actor.rigidbody.velocity = new Vector3(4, 1, 0);
                r.Frame(0, 1, 0);
                checks.True("grabbed", r.controller.attached);
                checks.Equal("links 0 and 1 in reach: the later is held", r.controller.linkIndex, 1);
                GameObject copy = r.controller.hangingCopy;
                checks.True("a copy hangs", copy != null && copy.name != GameNames.ActorName);
                checks.True("the copy's collider is gone at once", copy.collider == null);
                checks.True("the copy keeps its behaviours", copy.GetComponent<PhysicsActor>() != null);
                Transform hand = copy.transform.Find(GameNames.GripName);
                HingeJoint hinge = hand.GetComponent<HingeJoint>();
                checks.True("the hand hangs from the held link", hinge != null && hinge.connectedBody == r.links[1]);
                FixedJoint hold = copy.GetComponent<FixedJoint>();
                checks.True("the copy holds the hand", hold != null && hold.connectedBody == hand.rigidbody);
                checks.Equal("the copy is free to swing", (int)copy.rigidbody.constraints, 0);
                checks.Near("the copy flies on as the actor flew", copy.rigidbody.velocity, new Vector3(4, 1, 0), 1e-5);
                checks.True("the real actor is still found by name", GameObject.Find(GameNames.ActorName) == r.scene.actor);

                r.Frame(0, 0, 0);
                checks.True("hanging: kinematic", r.scene.actor.rigidbody.isKinematic);
                checks.Near("the grip at the held link", r.hand.transform.position, new Vector3(-1.5f, 6.5f, 0), 1e-5);
                checks.Near("the actor 3 below the grip", r.scene.actor.transform.position, new Vector3(-1.5f, 3.5f, 0), 1e-5);
            }
            return checks.Report();
        }

        public static string Climb()
        {
            Checks checks = new Checks();
            using (RopeScene r = new RopeScene(1.6f))
            {
                LinkedBodyController c = r.controller;
                r.Frame(0, 1, 0);
                // Button 4 starts the climb towards link 2 at once (the timer starts full); the
                // grip moves 50 × dt a frame and arrives within 0.25.
                r.Frame(1 << 4, 0, 0);
                checks.True("climbing up", c.climbState == LinkedBodyController.ClimbState.ToNextLink);
                r.Frame(1 << 4, 0, 0);
                checks.Near("the grip moves 50 × dt", r.hand.transform.position, new Vector3(-1.5f, 7, 0), 1e-4);
                checks.Near("the actor under it", r.scene.actor.transform.position, new Vector3(-1.5f, 4, 0), 1e-4);
                r.Frame(1 << 4, 0, 0);
                r.Frame(1 << 4, 0, 0);
                checks.True("arrived at link 2", c.linkIndex == 2 && c.climbState == LinkedBodyController.ClimbState.Hanging && c.arrived);
                Transform hand = c.hangingCopy.transform.Find(GameNames.GripName);
                checks.True("the copy's hand moved on to link 2", hand.GetComponent<HingeJoint>().connectedBody == r.links[2]);
                // The next step waits 0.25 s after the arrival.
                for (int i = 0; i < 24; ++i)
                    r.Frame(1 << 4, 0, 0);
                checks.True("no step within 0.25 s", c.climbState == LinkedBodyController.ClimbState.Hanging && c.linkIndex == 2);
                r.Frame(1 << 4, 0, 0);
                r.Frame(1 << 4, 0, 0);
                checks.True("then the next step", c.climbState == LinkedBodyController.ClimbState.ToNextLink);
                for (int i = 0; i < 60; ++i)
                    r.Frame(1 << 4, 0, 0);
                checks.True("it stops at the last link", c.linkIndex == 3 && c.climbState == LinkedBodyController.ClimbState.Hanging);
                for (int i = 0; i < 200; ++i)
                    r.Frame(1 << 5, 0, 0);
                checks.True("button 5 climbs down and stops at the first link",
                            c.linkIndex == 0 && c.climbState == LinkedBodyController.ClimbState.Hanging);
                checks.Near("the grip at link 0", r.hand.transform.position, new Vector3(-1.5f, 5.5f, 0), 0.26);
            }
            return checks.Report();
        }

        public static string Release()
        {
            Checks checks = new Checks();
            Vector3[] linkVelocities = {new Vector3(2, 1, 0), new Vector3(-2, 3, 0), new Vector3(-10, 1, 0), Vector3.zero,
                                        new Vector3(0, 2, 0)};
            // ×2.5, then below 15 sideways and not still: (±15, 2 v.y, 0).
            Vector3[] expected = {new Vector3(15, 5, 0), new Vector3(-15, 15, 0), new Vector3(-25, 2.5f, 0), Vector3.zero,
                                  new Vector3(0, 5, 0)};
            for (int i = 0; i < linkVelocities.Length; ++i)
                using (RopeScene r = new RopeScene(1.6f))
                {
                    r.Frame(0, 1, 0);
                    r.Frame(0, 0, 0);
                    r.links[1].velocity = linkVelocities[i];
                    r.links[1].position = new Vector3(-1, 6.5f, 0);
                    r.Frame(0, 0, 1);
                    string row = "link velocity " + linkVelocities[i];
                    checks.True(row + ": let go", !r.controller.attached && r.controller.hangingCopy == null);
                    checks.True(row + ": dynamic", !r.scene.actor.rigidbody.isKinematic);
                    checks.Near(row + ": thrown", r.scene.actor.rigidbody.velocity, expected[i], 1e-4);
                    checks.Near(row + ": placed under the grip once more", r.scene.actor.transform.position,
                                r.Under(new Vector3(-1, 6.5f, 0)), 1e-4);
                }
            return checks.Report();
        }

        public static string FlightEnds()
        {
            Checks checks = new Checks();
            using (RopeScene r = new RopeScene(1.6f))
            {
                r.scene.controller.running = false;
                r.Frame(0, 1, 0);
                checks.True("no grab during set-up", !r.controller.attached);
                r.scene.controller.running = true;
                r.Frame(0, 1, 0);
                checks.True("grabbed in flight", r.controller.attached);
                r.scene.controller.running = false;
                r.Frame(0, 0, 0);
                checks.True("the end of the flight lets go", !r.controller.attached && r.controller.hangingCopy == null);
                r.scene.physicsActor.ResetActor();
                r.Frame(0, 0, 0);
                checks.Near("the reset actor stays at the spawn point", r.scene.actor.transform.position,
                            new Vector3(-1.5f, 2, 0), 1e-5);
            }
            return checks.Report();
        }

        // A rope that cannot be grabbed says so once and never grabs.
        public static string Unusable()
        {
            Checks checks = new Checks();
            using (RopeScene r = new RopeScene(0))
            {
                r.Frame(0, 1, 0);
                r.Frame(0, 1, 0);
                checks.True("grab radius 0: never grabbed", !r.controller.attached);
                GameObject bare = r.scene.Make("BareRope", Vector3.zero);
                LinkedBodyController empty = (LinkedBodyController)bare.AddComponent(typeof(LinkedBodyController));
                empty.grabRadius = 5;
                empty.Begin();
                empty.Begin();
                r.scene.Buttons(0, 1, 0);
                empty.Step(r.scene.hud, true, Dt);
                empty.Step(r.scene.hud, true, Dt);
                checks.True("no links: never grabbed", !empty.attached && empty.hangingCopy == null);
            }
            return checks.Report();
        }
    }
}

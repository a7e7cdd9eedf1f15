using System;
using System.Collections.Generic;
using Object = TolvuEngine.Object;
using TolvuEngine;

namespace TolvuGameTests
{
    // A level's lever as the behaviours expect it, made of engine objects, with the session
    // pointing at its controller, display and tilt reader; destroyed again when disposed.
    //
    //   plank      (0, 1, 0), box 4 × 0.2 × 1 (half width 2), mass 2, hinged to the pivot
    //   pivot      child of the lever root at (0, 0, 0), placed at (0, 0.8, 0)
    //   weight     (1.5, 3, 0), mass 0.5
    //   actor      (-1.5, 2, 0), mass 1; spawn point = plank + (-1.5, 1, 0)
    //   trigger    (1.5, 1.5, 0), a trigger box
    public sealed class LeverScene : IDisposable
    {
        readonly List<GameObject> m_Objects = new List<GameObject>();

        public GameObject root, plank, pivot, weight, actor, trigger, controllerObject, hudObject, dot, other;
        public PuzzleCoordinator coordinator;
        public TrajectoryPreview preview;
        public FreezablePiece plankPiece;
        public HingeDragHandle pivotHandle;
        public DragHandle weightHandle;
        public PhysicsActor physicsActor;
        public LevelController controller;
        public HudOverlay hud;
        public AccelerometerInput tilt;
        public HingeJoint hinge;

        public GameObject Make(string name, Vector3 position)
        {
            GameObject made = new GameObject(name);
            made.transform.position = position;
            m_Objects.Add(made);
            return made;
        }

        static Rigidbody Body(GameObject o, float mass)
        {
            Rigidbody body = (Rigidbody)o.AddComponent(typeof(Rigidbody));
            body.mass = mass;
            body.isKinematic = true;
            return body;
        }

        static BoxCollider Box(GameObject o) { return (BoxCollider)o.AddComponent(typeof(BoxCollider)); }

        // With preview false the root carries no trajectory preview.
        public LeverScene(bool withPreview, int dotCount)
        {
            root = Make("LeverRoot", Vector3.zero);
            plank = Make(GameNames.PlankName, new Vector3(0, 1, 0));
            plank.transform.localScale = new Vector3(4, 0.2f, 1);
            Box(plank);
            Body(plank, 2);
            pivot = Make(GameNames.PivotHandleName, Vector3.zero);
            pivot.transform.parent = root.transform;
            pivot.transform.position = new Vector3(0, 0.8f, 0);
            pivot.transform.localScale = new Vector3(0.2f, 0.2f, 0.2f);
            Box(pivot);
            Body(pivot, 1);
            hinge = (HingeJoint)plank.AddComponent(typeof(HingeJoint));
            hinge.connectedBody = pivot.rigidbody;
            hinge.axis = new Vector3(0, 0, 1);
            plankPiece = (FreezablePiece)plank.AddComponent(typeof(FreezablePiece));
            pivotHandle = (HingeDragHandle)pivot.AddComponent(typeof(HingeDragHandle));

            weight = Make(GameNames.WeightName, new Vector3(1.5f, 3, 0));
            Box(weight);
            Body(weight, 0.5f);
            weightHandle = (DragHandle)weight.AddComponent(typeof(DragHandle));

            actor = Make(GameNames.ActorName, new Vector3(-1.5f, 2, 0));
            Box(actor);
            Body(actor, 1);
            physicsActor = (PhysicsActor)actor.AddComponent(typeof(PhysicsActor));

            weightHandle.plank = plank;
            weightHandle.pivotHandle = pivot;
            weightHandle.actor = actor;

            trigger = Make(GameNames.ReleaseTriggerName, new Vector3(1.5f, 1.5f, 0));
            Box(trigger).isTrigger = true;
            other = Make("SomethingElse", new Vector3(5, 5, 0));
            Box(other);

            dot = Make("Dot", new Vector3(0, -50, 0));
            if (withPreview)
            {
                preview = (TrajectoryPreview)root.AddComponent(typeof(TrajectoryPreview));
                preview.dotPrefab = dot;
                preview.dotCount = dotCount;
                preview.timeStep = 0.1f;
            }
            coordinator = (PuzzleCoordinator)root.AddComponent(typeof(PuzzleCoordinator));
            coordinator.spawnOffset = new Vector3(-1.5f, 1, 0);
            coordinator.triggerOffset = new Vector3(1.5f, 1.5f, 0);

            controllerObject = Make(GameNames.ControllerName, Vector3.zero);
            controller = (LevelController)controllerObject.AddComponent(typeof(LevelController));
            controller.coordinatorObject = root;
            hudObject = Make(GameNames.HudName, Vector3.zero);
            hud = (HudOverlay)hudObject.AddComponent(typeof(HudOverlay));
            tilt = (AccelerometerInput)hudObject.AddComponent(typeof(AccelerometerInput));

            GameSession game = GameSession.Instance;
            game.controller = controller;
            game.hud = hud;
            game.tilt = tilt;
            game.started = true;
            game.flags.ClearAll();
            // A keeper of the tries, with tries enough for every hazard of the cases.
            game.keeper = (SessionKeeper)controllerObject.AddComponent(typeof(SessionKeeper));
            game.keeper.tries = 1000;

            // What the level controller's start does for the lever and the actor.
            coordinator.FindPieces();
            physicsActor.Init();
            if (preview != null)
                preview.Begin();
        }

        public void Buttons(int held, int pressed, int released)
        {
            hud.heldBits = held;
            hud.pressedBits = pressed;
            hud.releasedBits = released;
        }

        // Every live game object of that name.
        public static int CountNamed(string name)
        {
            int count = 0;
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                if (found.name == name)
                    count++;
            return count;
        }

        public void Dispose()
        {
            if (preview != null && preview.dots != null)
                foreach (GameObject d in preview.dots)
                    if (d != null)
                        Object.DestroyImmediate(d);
            for (int i = m_Objects.Count - 1; i >= 0; --i)
                if (m_Objects[i] != null)
                    Object.DestroyImmediate(m_Objects[i]);
            GameSession game = GameSession.Instance;
            game.controller = null;
            game.keeper = null;
            game.hud = null;
            game.tilt = null;
            game.started = false;
            game.flags.ClearAll();
        }
    }
}

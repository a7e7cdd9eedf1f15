using System;
using System.Collections.Generic;
using TolvuEngine;

namespace TolvuControllerTests
{
    // Records every hit it hears; it may move its controller again from inside the handler.
    public class HitRecorder : MonoBehaviour
    {
        public List<ControllerColliderHit> hits = new List<ControllerColliderHit>();
        public int moveAgain;

        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            hits.Add(hit);
            if (moveAgain > 0)
            {
                --moveAgain;
                hit.controller.Move(new Vector3(0.05f, 0, 0));
            }
        }
    }

    // A handler that takes the wrong class: the runtime refuses the call.
    public class WrongHitParameter : MonoBehaviour
    {
        public int calls;

        void OnControllerColliderHit(Collider collider) { calls++; }
    }

    // A behaviour without the handler.
    public class Deaf : MonoBehaviour
    {
        void Update() { }
    }

    public static partial class Probes
    {
        // Sets the named float property and answers what it reads back.
        public static float SetControllerFloat(CharacterController c, string name, float value)
        {
            switch (name)
            {
                case "radius": c.radius = value; return c.radius;
                case "height": c.height = value; return c.height;
                case "slopeLimit": c.slopeLimit = value; return c.slopeLimit;
                case "stepOffset": c.stepOffset = value; return c.stepOffset;
            }
            throw new ArgumentException(name);
        }

        public static bool SetDetectCollisions(CharacterController c, bool value) { c.detectCollisions = value; return c.detectCollisions; }
        public static Vector3 SetControllerCenter(CharacterController c, Vector3 value) { c.center = value; return c.center; }
        public static int Move(CharacterController c, Vector3 motion) { return (int)c.Move(motion); }
        public static bool SimpleMove(CharacterController c, Vector3 speed) { return c.SimpleMove(speed); }
        public static Vector3 Velocity(CharacterController c) { return c.velocity; }
        public static int Flags(CharacterController c) { return (int)c.collisionFlags; }
        public static bool Grounded(CharacterController c) { return c.isGrounded; }

        // How many of the controller's 17 calls raise NullReferenceException on c.
        public static int ControllerNullReferences(CharacterController c)
        {
            Action[] calls =
            {
                () => c.SimpleMove(new Vector3(1, 0, 0)),
                () => c.Move(new Vector3(1, 0, 0)),
                () => { bool b = c.isGrounded; },
                () => { Vector3 v = c.velocity; },
                () => { CollisionFlags f = c.collisionFlags; },
                () => { float f = c.radius; },
                () => c.radius = 1,
                () => { float f = c.height; },
                () => c.height = 1,
                () => { Vector3 v = c.center; },
                () => c.center = new Vector3(1, 0, 0),
                () => { float f = c.slopeLimit; },
                () => c.slopeLimit = 1,
                () => { float f = c.stepOffset; },
                () => c.stepOffset = 1,
                () => { bool b = c.detectCollisions; },
                () => c.detectCollisions = false,
            };
            return NullReferences(calls);
        }

        static int NullReferences(Action[] calls)
        {
            int raised = 0;
            foreach (Action call in calls)
            {
                try { call(); }
                catch (NullReferenceException) { raised++; }
            }
            return raised;
        }

        public static object HitField(ControllerColliderHit hit, string name)
        {
            switch (name)
            {
                case "controller": return hit.controller;
                case "collider": return hit.collider;
                case "rigidbody": return hit.rigidbody;
                case "gameObject": return hit.gameObject;
                case "transform": return hit.transform;
                case "point": return hit.point;
                case "normal": return hit.normal;
                case "moveDirection": return hit.moveDirection;
                case "moveLength": return hit.moveLength;
                case "push": return hit.push;
            }
            throw new ArgumentException(name);
        }

        public static int WrongParameterCalls(WrongHitParameter script) { return script.calls; }
        public static int HitCount(HitRecorder recorder) { return recorder.hits.Count; }
        public static ControllerColliderHit Hit(HitRecorder recorder, int index) { return recorder.hits[index]; }
        public static void MoveAgainInHandler(HitRecorder recorder, int times) { recorder.moveAgain = times; }
    }
}

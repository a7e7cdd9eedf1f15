using System;
using TolvuEngine;

namespace TolvuRigidbodyTests
{
    // One managed member use per case name; the C++ table prepares the engine side, runs a
    // case against a target and checks what reached the engine or came back.
    public static class Probes
    {
        static readonly Vector3 v123 = new Vector3(1, 2, 3);
        static readonly Quaternion quarterTurnY = new Quaternion(0, 0.70710678f, 0, 0.70710678f);

        public static object Run(string name, TolvuEngine.Object target, TolvuEngine.Object other)
        {
            Rigidbody body = target as Rigidbody;
            Collider collider = target as Collider;
            BoxCollider box = target as BoxCollider;
            SphereCollider sphere = target as SphereCollider;
            CapsuleCollider capsule = target as CapsuleCollider;
            MeshCollider meshCollider = target as MeshCollider;
            RaycastCollider rayCollider = target as RaycastCollider;
            PhysicMaterial material = target as PhysicMaterial;
            RaycastHit hit;
            switch (name)
            {
                // --- Rigidbody -------------------------------------------------------------
                case "velocity=": body.velocity = v123; return null;
                case "velocity": return body.velocity;
                case "angularVelocity=": body.angularVelocity = new Vector3(0.1f, 0.2f, 0.3f); return null;
                case "angularVelocity": return body.angularVelocity;
                case "drag=": body.drag = 0.5f; return null;
                case "drag": return body.drag;
                case "angularDrag=": body.angularDrag = 0.75f; return null;
                case "angularDrag": return body.angularDrag;
                case "mass=": body.mass = 3; return null;
                case "mass": return body.mass;
                case "SetDensity": body.SetDensity(2); return body.mass;
                case "useGravity=": body.useGravity = false; return null;
                case "useGravity": return body.useGravity;
                case "isKinematic=": body.isKinematic = true; return null;
                case "isKinematic": return body.isKinematic;
                case "freezeRotation=": body.freezeRotation = true; return null;
                case "freezeRotation": return body.freezeRotation;
                case "constraints=": body.constraints = (RigidbodyConstraints)0x7D; return (int)body.constraints;
                case "constraints": return (int)body.constraints;
                case "collisionDetectionMode=": body.collisionDetectionMode = CollisionDetectionMode.Continuous; return null;
                case "collisionDetectionMode": return (int)body.collisionDetectionMode;
                case "AddForce": body.AddForce(new Vector3(0, 0, 10)); return null;
                case "AddForce(mode)": body.AddForce(new Vector3(0, 0, 1), ForceMode.VelocityChange); return null;
                case "AddForce(xyz)": body.AddForce(0, 0, 10); return null;
                case "AddForce(xyz,mode)": body.AddForce(0, 0, 1, ForceMode.VelocityChange); return null;
                case "AddRelativeForce": body.AddRelativeForce(new Vector3(0, 0, 1), ForceMode.VelocityChange); return null;
                case "AddRelativeForce(xyz)": body.AddRelativeForce(0, 0, 10); return null;
                case "AddTorque": body.AddTorque(new Vector3(0, 1, 0), ForceMode.VelocityChange); return null;
                case "AddTorque(xyz)": body.AddTorque(0, 10, 0); return null;
                case "AddRelativeTorque": body.AddRelativeTorque(new Vector3(0, 0, 1), ForceMode.VelocityChange); return null;
                case "AddRelativeTorque(xyz,mode)": body.AddRelativeTorque(0, 0, 1, ForceMode.VelocityChange); return null;
                case "AddForceAtPosition": body.AddForceAtPosition(new Vector3(0, 0, 1), body.position + new Vector3(1, 0, 0), ForceMode.VelocityChange); return null;
                case "AddForceAtPosition(force)": body.AddForceAtPosition(new Vector3(0, 0, 10), body.position + new Vector3(1, 0, 0)); return null;
                case "AddExplosionForce": body.AddExplosionForce(10, body.position - new Vector3(0, 1, 0), 5, 0, ForceMode.VelocityChange); return null;
                case "AddExplosionForce(short)": body.AddExplosionForce(500, body.position - new Vector3(0, 1, 0), 5); return null;
                case "Rigidbody.ClosestPointOnBounds": return body.ClosestPointOnBounds(body.position + new Vector3(5, 0, 0));
                case "GetRelativePointVelocity": return body.GetRelativePointVelocity(new Vector3(1, 0, 0));
                case "GetPointVelocity": return body.GetPointVelocity(body.position + new Vector3(1, 0, 0));
                case "centerOfMass=": body.centerOfMass = new Vector3(0.1f, 0, 0); return null;
                case "centerOfMass": return body.centerOfMass;
                case "worldCenterOfMass": return body.worldCenterOfMass;
                case "inertiaTensorRotation=": body.inertiaTensorRotation = quarterTurnY; return null;
                case "inertiaTensorRotation": return body.inertiaTensorRotation;
                case "inertiaTensor=": body.inertiaTensor = v123; return null;
                case "inertiaTensor": return body.inertiaTensor;
                case "detectCollisions=": body.detectCollisions = false; return null;
                case "detectCollisions": return body.detectCollisions;
                case "useConeFriction=": body.useConeFriction = true; return null;
                case "useConeFriction": return body.useConeFriction;
                case "position=": body.position = v123; return null;
                case "position": return body.position;
                case "rotation=": body.rotation = quarterTurnY; return null;
                case "rotation": return body.rotation;
                case "MovePosition": body.MovePosition(v123); return null;
                case "MoveRotation": body.MoveRotation(quarterTurnY); return null;
                case "interpolation=": body.interpolation = RigidbodyInterpolation.Extrapolate; return null;
                case "interpolation": return (int)body.interpolation;
                case "Sleep": body.Sleep(); return null;
                case "IsSleeping": return body.IsSleeping();
                case "WakeUp": body.WakeUp(); return null;
                case "solverIterationCount=": body.solverIterationCount = 12; return null;
                case "solverIterationCount": return body.solverIterationCount;
                case "sleepVelocity=": body.sleepVelocity = 0.3f; return null;
                case "sleepVelocity": return body.sleepVelocity;
                case "sleepAngularVelocity=": body.sleepAngularVelocity = 0.4f; return null;
                case "sleepAngularVelocity": return body.sleepAngularVelocity;
                case "maxAngularVelocity=": body.maxAngularVelocity = 20; return null;
                case "maxAngularVelocity": return body.maxAngularVelocity;
                case "SetMaxAngularVelocity": body.SetMaxAngularVelocity(30); return null;
                case "SweepTest":
                    if (!body.SweepTest(new Vector3(0, 0, 2), out hit, 10)) return null;
                    return new object[] { hit.collider, hit.distance };
                case "SweepTest(zero)":
                    hit = new RaycastHit();
                    hit.distance = 42;
                    bool swept = body.SweepTest(new Vector3(0, 0, 0), out hit);
                    return new object[] { swept, hit.collider, hit.distance };
                case "SweepTestAll": return body.SweepTestAll(new Vector3(0, 0, 1)).Length;
                case "SweepTestAll(zero)":
                    RaycastHit[] none = body.SweepTestAll(new Vector3(0, 0, 0), 10);
                    return none == null ? -1 : none.Length;

                // --- Collider --------------------------------------------------------------
                case "attachedRigidbody": return collider.attachedRigidbody;
                case "isTrigger=": collider.isTrigger = true; return null;
                case "isTrigger": return collider.isTrigger;
                case "material": return collider.material;
                case "material=": collider.material = (PhysicMaterial)other; return null;
                case "sharedMaterial": return collider.sharedMaterial;
                case "sharedMaterial=": collider.sharedMaterial = (PhysicMaterial)other; return null;
                case "Collider.ClosestPointOnBounds": return collider.ClosestPointOnBounds(new Vector3(5, 10, 0));
                case "bounds": return collider.bounds;
                case "Raycast":
                    if (!collider.Raycast(new Ray(new Vector3(0, 10, -5), new Vector3(0, 0, 1)), out hit, 100)) return null;
                    return new object[] { hit.collider, hit.distance };
                case "Raycast(miss)":
                    hit = new RaycastHit();
                    hit.distance = 42;
                    bool hitSomething = collider.Raycast(new Ray(new Vector3(0, 50, -5), new Vector3(0, 0, 1)), out hit, 100);
                    return new object[] { hitSomething, hit.collider, hit.distance };
                case "BoxCollider.center=": box.center = v123; return null;
                case "BoxCollider.center": return box.center;
                case "size=": box.size = v123; return null;
                case "size": return box.size;
                case "extents=": box.extents = v123; return box.extents;
                case "SphereCollider.center=": sphere.center = v123; return null;
                case "SphereCollider.center": return sphere.center;
                case "SphereCollider.radius=": sphere.radius = 2.5f; return null;
                case "SphereCollider.radius": return sphere.radius;
                case "CapsuleCollider.center=": capsule.center = v123; return null;
                case "CapsuleCollider.center": return capsule.center;
                case "CapsuleCollider.radius=": capsule.radius = 0.25f; return null;
                case "CapsuleCollider.radius": return capsule.radius;
                case "height=": capsule.height = 3; return null;
                case "height": return capsule.height;
                case "direction=": capsule.direction = 7; return null;
                case "direction": return capsule.direction;
                case "sharedMesh=": meshCollider.sharedMesh = (Mesh)other; return null;
                case "sharedMesh": return meshCollider.sharedMesh;
                case "mesh": return meshCollider.mesh;
                case "convex=": meshCollider.convex = true; return null;
                case "convex": return meshCollider.convex;
                case "smoothSphereCollisions=": meshCollider.smoothSphereCollisions = true; return null;
                case "smoothSphereCollisions": return meshCollider.smoothSphereCollisions;
                case "RaycastCollider.center=": rayCollider.center = v123; return null;
                case "RaycastCollider.center": return rayCollider.center;
                case "length=": rayCollider.length = 4; return null;
                case "length": return rayCollider.length;

                // --- PhysicMaterial --------------------------------------------------------
                case "new PhysicMaterial()": return new PhysicMaterial();
                case "new PhysicMaterial(name)": return new PhysicMaterial("Ice");
                case "dynamicFriction=": material.dynamicFriction = 0.7f; return null;
                case "dynamicFriction": return material.dynamicFriction;
                case "staticFriction=": material.staticFriction = 0.8f; return null;
                case "staticFriction": return material.staticFriction;
                case "bounciness=": material.bounciness = 0.3f; return null;
                case "bounciness": return material.bounciness;
                case "legacyBounciness=": material.legacyBounciness = 0.6f; return material.legacyBounciness;
                case "frictionDirection2=": material.frictionDirection2 = new Vector3(2, 0, 0); return null;
                case "frictionDirection2": return material.frictionDirection2;
                case "legacyFrictionDirection=": material.legacyFrictionDirection = new Vector3(0, 3, 0); return material.legacyFrictionDirection;
                case "dynamicFriction2=": material.dynamicFriction2 = 0.2f; return null;
                case "dynamicFriction2": return material.dynamicFriction2;
                case "staticFriction2=": material.staticFriction2 = 0.1f; return null;
                case "staticFriction2": return material.staticFriction2;
                case "frictionCombine=": material.frictionCombine = PhysicMaterialCombine.Multiply; return null;
                case "frictionCombine": return (int)material.frictionCombine;
                case "bounceCombine=": material.bounceCombine = PhysicMaterialCombine.Maximum; return null;
                case "bounceCombine": return (int)material.bounceCombine;
            }
            throw new ArgumentException("no case " + name);
        }

        // The three-float overload acts as the vector one with mode 0.
        public static void PushBoth(Rigidbody a, Rigidbody b)
        {
            a.AddForce(1, 0, 0);
            b.AddForce(new Vector3(1, 0, 0), ForceMode.Force);
        }

        // Two reads of material on a collider without one, and the shared reference after.
        public static object[] MaterialTwice(Collider collider)
        {
            PhysicMaterial first = collider.material;
            PhysicMaterial second = collider.material;
            return new object[] { first, second, collider.sharedMaterial, first.name };
        }
    }
}

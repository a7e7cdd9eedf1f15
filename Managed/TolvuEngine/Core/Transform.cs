using System.Collections;
using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // Whether a translation or rotation is given in world axes or the transform's own.
    public enum Space
    {
        World = 0,
        Self = 1
    }

    // The runtime inlines a method that calls another only when asked to, so the accessors
    // that wrap one internal call ask: a call from a script is then the internal call alone.
    public partial class Transform : Component, IEnumerable
    {
        protected Transform()
        {
        }

        public Vector3 position
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { Vector3 value; INTERNAL_get_position(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_set_position(ref value); }
        }

        public Vector3 localPosition
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_set_localPosition(ref value); }
        }

        public Vector3 eulerAngles
        {
            get { return rotation.eulerAngles; }
            set { rotation = Quaternion.Euler(value); }
        }

        public Vector3 localEulerAngles
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_set_localEulerAngles(ref value); }
        }

        public Vector3 right
        {
            get { return rotation * Vector3.right; }
            set { rotation = Quaternion.FromToRotation(Vector3.right, value); }
        }

        public Vector3 up
        {
            get { return rotation * Vector3.up; }
            set { rotation = Quaternion.FromToRotation(Vector3.up, value); }
        }

        public Vector3 forward
        {
            get { return rotation * Vector3.forward; }
            set { rotation = Quaternion.LookRotation(value, Vector3.up); }
        }

        public Quaternion rotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_set_rotation(ref value); }
        }

        public Quaternion localRotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_set_localRotation(ref value); }
        }

        public Vector3 localScale
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_set_localScale(ref value); }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        public Vector3 lossyScale
        {
            get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
        }

        public void Translate(Vector3 translation) { Translate(translation, Space.Self); }

        public void Translate(Vector3 translation, Space relativeTo)
        {
            if (relativeTo == Space.World)
                position = position + translation;
            else
                position = position + TransformDirection(translation);
        }

        public void Translate(float x, float y, float z) { Translate(x, y, z, Space.Self); }

        public void Translate(float x, float y, float z, Space relativeTo) { Translate(new Vector3(x, y, z), relativeTo); }

        public void Translate(Vector3 translation, Transform relativeTo)
        {
            if (relativeTo)
                position = position + relativeTo.TransformDirection(translation);
            else
                position = position + translation;
        }

        public void Translate(float x, float y, float z, Transform relativeTo) { Translate(new Vector3(x, y, z), relativeTo); }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, Space.Self); }

        // Self: localRotation * Euler(e); World: r * (r^-1 * Euler(e) * r) with r the rotation.
        // One internal call does it, as reading, multiplying and writing back here takes three.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Rotate(Vector3 eulerAngles, Space relativeTo)
        {
            INTERNAL_CALL_Rotate(this, ref eulerAngles, relativeTo == Space.Self ? 1 : 0);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(xAngle, yAngle, zAngle, Space.Self); }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
        {
            Rotate(new Vector3(xAngle, yAngle, zAngle), relativeTo);
        }

        public void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, Space.Self); }

        public void Rotate(Vector3 axis, float angle, Space relativeTo)
        {
            float radians = (float)((double)angle * (double)Mathf.Deg2Rad);
            if (relativeTo == Space.Self)
                RotateAround(TransformDirection(axis), radians);
            else
                RotateAround(axis, radians);
        }

        public void RotateAround(Vector3 point, Vector3 axis, float angle)
        {
            Vector3 p = position;
            Quaternion q = Quaternion.AngleAxis(angle, axis);
            Vector3 d = q * (p - point);
            position = point + d;
            RotateAround(axis, (float)((double)angle * (double)Mathf.Deg2Rad));
        }

        public void LookAt(Transform target) { LookAt(target, Vector3.up); }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp) { INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp); }

        public void LookAt(Vector3 worldPosition)
        {
            Vector3 up = Vector3.up;
            INTERNAL_CALL_LookAt(this, ref worldPosition, ref up);
        }

        public Vector3 TransformDirection(Vector3 direction) { return INTERNAL_CALL_TransformDirection(this, ref direction); }

        public Vector3 TransformDirection(float x, float y, float z) { return TransformDirection(new Vector3(x, y, z)); }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            return INTERNAL_CALL_InverseTransformDirection(this, ref direction);
        }

        public Vector3 InverseTransformDirection(float x, float y, float z)
        {
            return InverseTransformDirection(new Vector3(x, y, z));
        }

        public Vector3 TransformPoint(Vector3 position) { return INTERNAL_CALL_TransformPoint(this, ref position); }

        public Vector3 TransformPoint(float x, float y, float z) { return TransformPoint(new Vector3(x, y, z)); }

        public Vector3 InverseTransformPoint(Vector3 position) { return INTERNAL_CALL_InverseTransformPoint(this, ref position); }

        public Vector3 InverseTransformPoint(float x, float y, float z) { return InverseTransformPoint(new Vector3(x, y, z)); }

        public Transform FindChild(string name) { return Find(name); }

        public IEnumerator GetEnumerator() { return new Enumerator(this); }

        public void RotateAround(Vector3 axis, float angle) { INTERNAL_CALL_RotateAround(this, ref axis, angle); }

        public void RotateAroundLocal(Vector3 axis, float angle) { INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle); }

        // Walks the live children list: changes during the walk change what it returns.
        private sealed class Enumerator : IEnumerator
        {
            private Transform outer;
            private int currentIndex = -1;

            internal Enumerator(Transform outer) { this.outer = outer; }

            public object Current { get { return outer.GetChild(currentIndex); } }

            public bool MoveNext()
            {
                int childCount = outer.childCount;
                return ++currentIndex < childCount;
            }

            public void Reset() { currentIndex = -1; }
        }
    }
}

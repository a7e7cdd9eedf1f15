#pragma once
// The physics kit as the engine calls it: an SDK with scenes, actors, shapes, materials,
// joints and queries, described by descriptor records and reporting through callback
// interfaces the engine implements. The implementation sits over Bullet (see README.md);
// nothing of Bullet shows through this header.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <vector>

typedef float NxReal;
typedef uint32_t NxU32;
typedef int32_t NxI32;
typedef uint16_t NxU16;
typedef uint16_t NxMaterialIndex;
typedef uint16_t NxCollisionGroup;
typedef uint16_t NxActorGroup;

// The version number NxCreatePhysicsSDK accepts (major, minor, bugfix bytes).
const NxU32 NX_PHYSICS_SDK_VERSION = 0x02080300;
const NxReal NX_MAX_REAL = 3.402823466e38f;

// --- Math -----------------------------------------------------------------------------

struct NxVec3
{
    NxReal x = 0, y = 0, z = 0;
    NxVec3() = default;
    NxVec3(NxReal ax, NxReal ay, NxReal az) : x(ax), y(ay), z(az) {}
    void set(NxReal ax, NxReal ay, NxReal az) { x = ax; y = ay; z = az; }
    NxVec3 operator+(const NxVec3& v) const { return NxVec3(x + v.x, y + v.y, z + v.z); }
    NxVec3 operator-(const NxVec3& v) const { return NxVec3(x - v.x, y - v.y, z - v.z); }
    NxVec3 operator-() const { return NxVec3(-x, -y, -z); }
    NxVec3 operator*(NxReal s) const { return NxVec3(x * s, y * s, z * s); }
    NxVec3& operator+=(const NxVec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    NxReal dot(const NxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    NxVec3 cross(const NxVec3& v) const { return NxVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    NxReal magnitude() const { return std::sqrt(dot(*this)); }
    NxReal magnitudeSquared() const { return dot(*this); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct NxQuat
{
    NxReal x = 0, y = 0, z = 0, w = 1;
    NxQuat() = default;
    NxQuat(NxReal ax, NxReal ay, NxReal az, NxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    void setXYZW(NxReal ax, NxReal ay, NxReal az, NxReal aw) { x = ax; y = ay; z = az; w = aw; }
    void id() { x = y = z = 0; w = 1; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
};

// Row-major 3x3: m[row][column].
struct NxMat33
{
    NxReal m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    void id();
    void fromQuat(const NxQuat& q);
    void toQuat(NxQuat& q) const;
    NxVec3 operator*(const NxVec3& v) const;
    NxMat33 operator*(const NxMat33& b) const;
    NxMat33 transposed() const;
    bool isFinite() const;
};

// A rigid pose: rotation M, then translation t.
struct NxMat34
{
    NxMat33 M;
    NxVec3 t;
    void id() { M.id(); t.set(0, 0, 0); }
    NxVec3 operator*(const NxVec3& v) const { return M * v + t; }
    NxMat34 operator*(const NxMat34& b) const;
    // The inverse of a rigid pose.
    NxMat34 inverseRT() const;
    bool isFinite() const { return M.isFinite() && t.isFinite(); }
};

struct NxBounds3
{
    NxVec3 min, max;
    void setEmpty() { min.set(NX_MAX_REAL, NX_MAX_REAL, NX_MAX_REAL); max.set(-NX_MAX_REAL, -NX_MAX_REAL, -NX_MAX_REAL); }
    void getCenter(NxVec3& c) const { c = (min + max) * 0.5f; }
    void getExtents(NxVec3& e) const { e = (max - min) * 0.5f; }
};

struct NxRay
{
    NxVec3 orig, dir;  // dir is a unit vector
};

struct NxSphere
{
    NxVec3 center;
    NxReal radius = 0;
};

// A segment from p0 to p1, swept by a sphere of the radius.
struct NxCapsule
{
    NxVec3 p0, p1;
    NxReal radius = 0;
};

class NxShape;
class NxActor;
class NxScene;

struct NxRaycastHit
{
    NxShape* shape = nullptr;
    NxVec3 worldImpact, worldNormal;
    NxU32 faceID = 0, internalFaceID = 0;
    NxReal distance = 0, u = 0, v = 0;
    NxMaterialIndex materialIndex = 0;
    NxU32 flags = 0;
};

struct NxSweepQueryHit
{
    NxReal t = 0;              // fraction of the motion
    NxShape* hitShape = nullptr;
    NxShape* sweepShape = nullptr;
    void* userData = nullptr;
    NxU32 internalFaceID = 0, faceID = 0;
    NxVec3 point, normal;
};

// --- Enumerations and flags -----------------------------------------------------------

enum NxErrorCode
{
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
    NXE_ASSERTION = 107,
    NXE_DB_INFO = 205,
    NXE_DB_WARNING = 206,
    NXE_DB_PRINT = 208
};

enum NxAssertResponse { NX_AR_CONTINUE = 0, NX_AR_IGNORE = 1, NX_AR_BREAKPOINT = 2 };

// SDK parameters (setParameter / getParameter).
enum NxParameter
{
    NX_PENALTY_FORCE = 0,
    NX_SKIN_WIDTH = 1,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
    NX_BOUNCE_THRESHOLD = 4,            // a negative speed: slower approaches do not bounce
    NX_DYN_FRICT_SCALING = 5,
    NX_STA_FRICT_SCALING = 6,
    NX_MAX_ANGULAR_VELOCITY = 7,
    NX_CONTINUOUS_CD = 8,
    NX_CCD_EPSILON = 73,
    NX_BACKGROUND_WORK = 98,            // kept only: this layer does no work in the background
    NX_PARAMS_NUM_VALUES = 128
};

enum NxForceMode
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2,
    NX_SMOOTH_IMPULSE = 3,
    NX_SMOOTH_VELOCITY_CHANGE = 4,
    NX_ACCELERATION = 5
};

enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1 << 0,
    NX_BF_FROZEN_POS_X = 1 << 1,
    NX_BF_FROZEN_POS_Y = 1 << 2,
    NX_BF_FROZEN_POS_Z = 1 << 3,
    NX_BF_FROZEN_ROT_X = 1 << 4,
    NX_BF_FROZEN_ROT_Y = 1 << 5,
    NX_BF_FROZEN_ROT_Z = 1 << 6,
    NX_BF_FROZEN = 0x7E,
    NX_BF_KINEMATIC = 1 << 7,
    NX_BF_VISUALIZATION = 1 << 8,
    NX_BF_ENERGY_SLEEP_TEST = 1 << 11
};

enum NxActorFlag
{
    NX_AF_DISABLE_COLLISION = 1 << 0,
    NX_AF_FORCE_CONE_FRICTION = 1 << 5
};

enum NxShapeFlag
{
    NX_TRIGGER_ON_ENTER = 1 << 0,
    NX_TRIGGER_ON_LEAVE = 1 << 1,
    NX_TRIGGER_ON_STAY = 1 << 2,
    NX_TRIGGER_ENABLE = 7,
    NX_SF_VISUALIZATION = 1 << 3,
    NX_SF_DISABLE_RAYCASTING = 1 << 6,
    NX_SF_DYNAMIC_DYNAMIC_CCD = 1 << 13,
    NX_SF_DEFAULT = 0x120008            // what a fresh descriptor holds
};

enum NxShapeType
{
    NX_SHAPE_PLANE = 0,
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_WHEEL = 4,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
    NX_SHAPE_HEIGHTFIELD = 7,
    NX_SHAPE_COUNT = 9
};

enum NxCapsuleShapeFlag { NX_SWEPT_SHAPE = 1 << 0 };

// Which contact events a pair of actor groups reports.
enum NxContactPairFlag
{
    NX_IGNORE_PAIR = 1 << 0,
    NX_NOTIFY_ON_START_TOUCH = 1 << 1,
    NX_NOTIFY_ON_END_TOUCH = 1 << 2,
    NX_NOTIFY_ON_TOUCH = 1 << 3
};

enum NxMaterialFlag { NX_MF_DISABLE_FRICTION = 1 << 4 };
enum NxCombineMode { NX_CM_AVERAGE = 0, NX_CM_MIN = 1, NX_CM_MULTIPLY = 2, NX_CM_MAX = 3 };

enum NxSceneFlag { NX_SF_SIMULATE_SEPARATE_THREAD = 1 << 2 };
enum NxTimeStepMethod { NX_TIMESTEP_FIXED = 0, NX_TIMESTEP_VARIABLE = 1 };
enum NxSimulationStatus { NX_RIGID_BODY_FINISHED = 1 };

enum NxSweepFlags { NX_SF_STATICS = 1 << 0, NX_SF_DYNAMICS = 1 << 1, NX_SF_ALL_HITS = 1 << 3 };

// Which shapes a scene query looks at.
enum NxShapesType { NX_STATIC_SHAPES = 1, NX_DYNAMIC_SHAPES = 2, NX_ALL_SHAPES = 3 };

// --- Callbacks the engine implements ----------------------------------------------------

class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() {}
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line) = 0;
    virtual void* malloc(size_t size) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
    virtual void check() {}
};

class NxUserOutputStream
{
public:
    virtual ~NxUserOutputStream() {}
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

// Flags of a contact point: its shape on that side was released during the step.
enum NxContactPointFlag
{
    NX_CP_DELETED_SHAPE_0 = 1 << 3,
    NX_CP_DELETED_SHAPE_1 = 1 << 4
};

// One point of a touching pair, in the pair's actor order: the two shapes it lies
// between, the point in world space and the normal of its patch, which points from
// actor 1 towards actor 0.
struct NxContactPoint
{
    NxShape* shapes[2] = {nullptr, nullptr};
    NxU32 flags = 0;
    NxVec3 point, normal;
};

struct NxContactPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    NxVec3 sumNormalForce, sumFrictionForce;
    // Each actor's linear velocity as the step's contacts were about to be solved (with the
    // step's forces, before the contact impulses): the velocities with which they met. Zero
    // for a static actor.
    NxVec3 velocitiesBeforeContacts[2];
    bool isDeletedActor[2] = {false, false};
    // The pair's points, valid during the callback (none for the end of touch).
    const NxContactPoint* points = nullptr;
    NxU32 nbPoints = 0;
};

class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() {}
    // events: NX_NOTIFY_ON_START_TOUCH, NX_NOTIFY_ON_END_TOUCH or NX_NOTIFY_ON_TOUCH.
    virtual void onContactNotify(NxContactPair& pair, NxU32 events) = 0;
};

class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() {}
    // status: NX_TRIGGER_ON_ENTER, NX_TRIGGER_ON_LEAVE or NX_TRIGGER_ON_STAY.
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxU32 status) = 0;
};

class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() {}
    // false stops the query.
    virtual bool onHit(const NxRaycastHit& hit) = 0;
};

template<class T>
class NxUserEntityReport
{
public:
    virtual ~NxUserEntityReport() {}
    virtual bool onEvent(NxU32 count, T* entities) = 0;
};

class NxJoint;

class NxUserNotify
{
public:
    virtual ~NxUserNotify() {}
    // A joint broke; true asks the scene to release it at once.
    virtual bool onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint) = 0;
};

// --- Descriptors ------------------------------------------------------------------------

struct NxMaterialDesc
{
    NxReal dynamicFriction, staticFriction, restitution;
    NxReal dynamicFrictionV, staticFrictionV;
    NxVec3 dirOfAnisotropy;
    NxU32 flags;
    NxCombineMode frictionCombineMode, restitutionCombineMode;
    NxMaterialDesc() { setToDefault(); }
    void setToDefault();
    bool isValid() const;
};

class NxCCDSkeleton;

struct NxShapeDesc
{
    NxShapeType type;
    NxMat34 localPose;
    NxU32 shapeFlags;
    NxCollisionGroup group;
    NxMaterialIndex materialIndex;
    NxCCDSkeleton* ccdSkeleton;
    NxReal density, mass, skinWidth;
    void* userData;
    const char* name;
    virtual ~NxShapeDesc() {}
    virtual bool isValid() const;
    virtual void setToDefault();

protected:
    explicit NxShapeDesc(NxShapeType shapeType) : type(shapeType) { NxShapeDesc::setToDefault(); }
};

struct NxBoxShapeDesc : NxShapeDesc
{
    NxVec3 dimensions;  // half sizes
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) { setToDefault(); }
    void setToDefault() override { NxShapeDesc::setToDefault(); dimensions.set(0, 0, 0); }
    bool isValid() const override;
};

struct NxSphereShapeDesc : NxShapeDesc
{
    NxReal radius;
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) { setToDefault(); }
    void setToDefault() override { NxShapeDesc::setToDefault(); radius = 1; }
    bool isValid() const override;
};

// A capsule along its local Y axis: height between the two sphere centres.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    NxReal radius, height;
    NxU32 flags;
    NxCapsuleShapeDesc() : NxShapeDesc(NX_SHAPE_CAPSULE) { setToDefault(); }
    void setToDefault() override { NxShapeDesc::setToDefault(); radius = 1; height = 1; flags = 0; }
    bool isValid() const override;
};

struct NxBodyDesc
{
    NxMat34 massLocalPose;
    NxVec3 massSpaceInertia;
    NxReal mass;
    NxVec3 linearVelocity, angularVelocity;
    NxReal wakeUpCounter;
    NxReal linearDamping, angularDamping;
    NxReal maxAngularVelocity;     // negative: the SDK's default
    NxReal CCDMotionThreshold;
    NxU32 flags;
    NxReal sleepLinearVelocity, sleepAngularVelocity;  // negative: the SDK's defaults
    NxU32 solverIterationCount;
    NxReal sleepEnergyThreshold, sleepDamping;
    NxReal contactReportThreshold;
    NxBodyDesc() { setToDefault(); }
    void setToDefault();
    bool isValid() const;
};

struct NxActorDesc
{
    NxMat34 globalPose;
    const NxBodyDesc* body;  // null: a static actor
    NxReal density;
    NxU32 flags;
    NxActorGroup group;
    std::vector<NxShapeDesc*> shapes;
    void* userData;
    const char* name;
    NxActorDesc() { setToDefault(); }
    void setToDefault();
    bool isValid() const;
};

enum NxJointType
{
    NX_JOINT_PRISMATIC = 0,
    NX_JOINT_REVOLUTE = 1,
    NX_JOINT_CYLINDRICAL = 2,
    NX_JOINT_SPHERICAL = 3,
    NX_JOINT_POINT_ON_LINE = 4,
    NX_JOINT_POINT_IN_PLANE = 5,
    NX_JOINT_DISTANCE = 6,
    NX_JOINT_PULLEY = 7,
    NX_JOINT_FIXED = 8,
    NX_JOINT_D6 = 9
};

enum NxJointState { NX_JS_UNBOUND = 0, NX_JS_SIMULATING = 1, NX_JS_BROKEN = 2 };
// Without the collision flag the two jointed bodies do not collide with each other.
enum NxJointFlag { NX_JF_COLLISION_ENABLED = 1 << 0, NX_JF_VISUALIZATION = 1 << 1 };

// A limit angle (radians) or distance, with its restitution and hardness (0 to 1).
struct NxJointLimitDesc
{
    NxReal value = 0, restitution = 0, hardness = 1;
};

struct NxJointLimitPairDesc
{
    NxJointLimitDesc low, high;
};

// Drives the relative angular velocity towards velTarget with at most maxForce.
struct NxMotorDesc
{
    NxReal velTarget = NX_MAX_REAL, maxForce = 0;
    NxU32 freeSpin = 0;
};

// Pulls towards targetValue (an angle or a distance).
struct NxSpringDesc
{
    NxReal spring = 0, damper = 0, targetValue = 0;
};

// A tire force as a function of slip: rising linearly to the extremum, then towards the
// asymptote, then flat; the result is scaled by the stiffness factor.
struct NxTireFunctionDesc
{
    NxReal extremumSlip = 1, extremumValue = 0.02f, asymptoteSlip = 2, asymptoteValue = 0.01f;
    NxReal stiffnessFactor = 1000000;
    bool isValid() const
    {
        return extremumSlip > 0 && asymptoteSlip > extremumSlip && extremumValue > 0 && asymptoteValue > 0 &&
               stiffnessFactor >= 0;
    }
    NxReal hermiteEval(NxReal slip) const;
};

enum NxWheelShapeFlags
{
    NX_WF_WHEEL_AXIS_CONTACT_NORMAL = 1 << 0,
    NX_WF_INPUT_LAT_SLIPVELOCITY = 1 << 1,
    NX_WF_INPUT_LNG_SLIPVELOCITY = 1 << 2
};

// A wheel hanging from the shape's pose along its local -Y by up to the suspension travel,
// rolling along its local Z about its local X axis. The suspension spring pulls the
// compression towards targetValue times the travel; it has no volume and touches nothing
// but what its ray finds.
struct NxWheelShapeDesc : NxShapeDesc
{
    NxReal radius, suspensionTravel;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudalTireForceFunction, lateralTireForceFunction;
    NxReal inverseWheelMass;
    NxU32 wheelFlags;
    NxReal motorTorque, brakeTorque, steerAngle;
    NxWheelShapeDesc() : NxShapeDesc(NX_SHAPE_WHEEL) { setToDefault(); }
    void setToDefault() override
    {
        NxShapeDesc::setToDefault();
        radius = 1;
        suspensionTravel = 1;
        suspension = NxSpringDesc();
        longitudalTireForceFunction = lateralTireForceFunction = NxTireFunctionDesc();
        inverseWheelMass = 1;
        wheelFlags = 0;
        motorTorque = brakeTorque = steerAngle = 0;
    }
    bool isValid() const override;
};

// A limit that gives: value, restitution, and a spring and damper acting beyond it.
struct NxJointLimitSoftDesc
{
    NxReal value = 0, restitution = 0, spring = 0, damping = 0;
};

struct NxJointLimitSoftPairDesc
{
    NxJointLimitSoftDesc low, high;
};

enum NxRevoluteJointFlag
{
    NX_RJF_LIMIT_ENABLED = 1 << 0,
    NX_RJF_MOTOR_ENABLED = 1 << 1,
    NX_RJF_SPRING_ENABLED = 1 << 2
};

enum NxD6JointMotion { NX_D6JOINT_MOTION_LOCKED = 0, NX_D6JOINT_MOTION_LIMITED = 1, NX_D6JOINT_MOTION_FREE = 2 };
enum NxD6JointDriveType { NX_D6JOINT_DRIVE_POSITION = 1 << 0, NX_D6JOINT_DRIVE_VELOCITY = 1 << 1 };
enum NxD6JointFlag { NX_D6JOINT_SLERP_DRIVE = 1 << 0, NX_D6JOINT_GEAR_ENABLED = 1 << 1 };

struct NxJointDriveDesc
{
    NxU32 driveType = 0;
    NxReal spring = 0, damping = 0, forceLimit = NX_MAX_REAL;
};

// Two actors (one may be null: the world) joined at anchors given in each actor's frame;
// the axis and normal say how the joint turns. maxForce and maxTorque break it.
struct NxJointDesc
{
    NxJointType type;
    NxActor* actor[2];
    NxVec3 localNormal[2], localAxis[2], localAnchor[2];
    NxReal maxForce, maxTorque;
    NxReal solverExtrapolationFactor;
    NxU32 useAccelerationSpring;
    NxU32 jointFlags;
    void* userData;
    const char* name;
    virtual ~NxJointDesc() {}
    // The anchor and axis in world space, turned into both actors' frames.
    void setGlobalAnchor(const NxVec3& anchor);
    void setGlobalAxis(const NxVec3& axis);
    virtual void setToDefault();
    virtual bool isValid() const;

protected:
    explicit NxJointDesc(NxJointType jointType) : type(jointType) { NxJointDesc::setToDefault(); }
};

struct NxFixedJointDesc : NxJointDesc
{
    NxFixedJointDesc() : NxJointDesc(NX_JOINT_FIXED) {}
};

// Turns about the axis only, with optional limits, motor and spring about it.
struct NxRevoluteJointDesc : NxJointDesc
{
    NxJointLimitPairDesc limit;
    NxMotorDesc motor;
    NxSpringDesc spring;
    NxReal projectionDistance, projectionAngle;
    NxU32 flags, projectionMode;
    NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) { NxRevoluteJointDesc::setToDefault(); }
    void setToDefault() override;
    bool isValid() const override;
};

enum NxDistanceJointFlag
{
    NX_DJF_MAX_DISTANCE_ENABLED = 1 << 0,
    NX_DJF_MIN_DISTANCE_ENABLED = 1 << 1,
    NX_DJF_SPRING_ENABLED = 1 << 2
};

// Keeps the distance between the two anchors within [minDistance, maxDistance], pulling
// with the spring outside it when the spring flag is set.
struct NxDistanceJointDesc : NxJointDesc
{
    NxReal maxDistance, minDistance;
    NxSpringDesc spring;
    NxU32 flags;
    NxDistanceJointDesc() : NxJointDesc(NX_JOINT_DISTANCE) { NxDistanceJointDesc::setToDefault(); }
    void setToDefault() override;
    bool isValid() const override;
};

// How a joint that has come apart is put back: not at all, or its second body moved back.
enum NxJointProjectionMode
{
    NX_JPM_NONE = 0,
    NX_JPM_POINT_MINDIST = 1,
    NX_JPM_LINEAR_MINDIST = 2
};

// Six degrees of freedom in the joint frame (x the axis, y the normal): each locked,
// limited or free, with limits and drives.
struct NxD6JointDesc : NxJointDesc
{
    NxU32 xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion;
    NxJointLimitSoftDesc linearLimit, swing1Limit, swing2Limit;
    NxJointLimitSoftPairDesc twistLimit;
    NxJointDriveDesc xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    NxVec3 drivePosition;
    NxQuat driveOrientation;
    NxVec3 driveLinearVelocity, driveAngularVelocity;
    // NxJointProjectionMode.
    NxU32 projectionMode;
    NxReal projectionDistance, projectionAngle, gearRatio;
    NxU32 flags;
    NxD6JointDesc() : NxJointDesc(NX_JOINT_D6) { NxD6JointDesc::setToDefault(); }
    void setToDefault() override;
    bool isValid() const override;
};

struct NxSceneDesc
{
    NxVec3 gravity;
    NxU32 flags;
    NxReal maxTimestep;
    NxU32 maxIter;
    NxTimeStepMethod timeStepMethod;
    NxUserContactReport* userContactReport;
    NxUserTriggerReport* userTriggerReport;
    NxSceneDesc() { setToDefault(); }
    void setToDefault();
    bool isValid() const;
};

struct NxPhysicsSDKDesc
{
    NxU32 hwPageSize = 65536, hwPageMax = 256, hwConvexMax = 2048, threadMask = 0, flags = 0x80000000,
          cookerThreadMask = 128, cacheSize = 0xFFFFFFFF;
};

struct NxSimpleTriangleMesh
{
    NxU32 numVertices = 0, numTriangles = 0;
    NxU32 pointStrideBytes = 12, triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
};

// --- Meshes ----------------------------------------------------------------------------

typedef uint8_t NxU8;
typedef float NxF32;
typedef double NxF64;

// The kit's serialisation stream: cooking writes a mesh's cooked form into one and the SDK
// reads it back. The engine implements it (in memory).
class NxStream
{
public:
    virtual ~NxStream() {}
    virtual NxU8 readByte() = 0;
    virtual NxU16 readWord() = 0;
    virtual NxU32 readDword() = 0;
    virtual NxF32 readFloat() = 0;
    virtual NxF64 readDouble() = 0;
    virtual void readBuffer(void* buffer, NxU32 size) = 0;
    virtual NxStream& storeByte(NxU8 value) = 0;
    virtual NxStream& storeWord(NxU16 value) = 0;
    virtual NxStream& storeDword(NxU32 value) = 0;
    virtual NxStream& storeFloat(NxF32 value) = 0;
    virtual NxStream& storeDouble(NxF64 value) = 0;
    virtual NxStream& storeBuffer(const void* buffer, NxU32 size) = 0;
    // How many bytes reads can still take: the SDK checks a cooked form's counts against it
    // before it believes them.
    virtual NxU32 getReadableBytes() const = 0;
};

enum NxMeshFlags
{
    NX_MF_FLIPNORMALS = 1 << 0,
    NX_MF_16_BIT_INDICES = 1 << 1
};

enum NxConvexFlags
{
    NX_CF_FLIPNORMALS = 1 << 0,
    NX_CF_16_BIT_INDICES = 1 << 1,
    NX_CF_COMPUTE_CONVEX = 1 << 2
};

// Points and triangles (three indices each, 32-bit unless the 16-bit flag is set); the
// faces' normals (p1 - p0) x (p2 - p0) point out of the mesh, the flip flag turns them.
struct NxTriangleMeshDesc : NxSimpleTriangleMesh
{
};

// With NX_CF_COMPUTE_CONVEX the hull of the points is cooked and the triangles are not
// needed; otherwise the triangles are taken as the hull's faces.
struct NxConvexMeshDesc : NxSimpleTriangleMesh
{
};

// A cooked mesh made by the SDK from a stream: its points and triangles (32-bit indices,
// three per triangle, each below the vertex count).
class NxTriangleMesh
{
public:
    virtual ~NxTriangleMesh() {}
    virtual NxU32 getNbVertices() const = 0;
    virtual NxU32 getNbTriangles() const = 0;
    virtual const NxVec3* getVertices() const = 0;
    virtual const NxU32* getTriangles() const = 0;
};

class NxConvexMesh
{
public:
    virtual ~NxConvexMesh() {}
    virtual NxU32 getNbVertices() const = 0;
    virtual NxU32 getNbTriangles() const = 0;
    virtual const NxVec3* getVertices() const = 0;
    virtual const NxU32* getTriangles() const = 0;
};

enum NxMeshShapeFlag
{
    NX_MESH_SMOOTH_SPHERE_COLLISIONS = 1 << 0,
    NX_MESH_DOUBLE_SIDED = 1 << 1
};

enum NxMeshPagingMode { NX_MESH_PAGING_MANUAL = 0, NX_MESH_PAGING_FALLBACK = 1, NX_MESH_PAGING_AUTO = 2 };

// A shape over a kit convex mesh: its hull. Valid only with mesh data.
struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexMesh* meshData;
    NxU32 meshFlags;
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) { setToDefault(); }
    void setToDefault() override { NxShapeDesc::setToDefault(); meshData = nullptr; meshFlags = 0; }
    bool isValid() const override { return meshData != nullptr && NxShapeDesc::isValid(); }
};

// A shape over a kit triangle mesh: its triangles as they are. Valid only with mesh data;
// only static actors take one (a body cannot be concave).
struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMesh* meshData;
    NxU32 meshFlags;
    NxU32 meshPagingMode;
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) { setToDefault(); }
    void setToDefault() override
    {
        NxShapeDesc::setToDefault();
        meshData = nullptr;
        meshFlags = 0;
        meshPagingMode = NX_MESH_PAGING_MANUAL;
    }
    bool isValid() const override { return meshData != nullptr && NxShapeDesc::isValid(); }
};

// --- Objects ----------------------------------------------------------------------------

class NxMaterial
{
public:
    virtual ~NxMaterial() {}
    virtual NxMaterialIndex getMaterialIndex() const = 0;
    virtual void loadFromDesc(const NxMaterialDesc& desc) = 0;
    virtual void saveToDesc(NxMaterialDesc& desc) const = 0;
    virtual NxScene& getScene() const = 0;
    // One setting at a time: a negative friction or restitution is refused with an error;
    // restitution above 1 is taken as given (only a descriptor must stay within [0, 1]).
    virtual void setDynamicFriction(NxReal value) = 0;
    virtual void setStaticFriction(NxReal value) = 0;
    virtual void setRestitution(NxReal value) = 0;
    virtual void setDynamicFrictionV(NxReal value) = 0;
    virtual void setStaticFrictionV(NxReal value) = 0;
    virtual void setDirOfAnisotropy(const NxVec3& direction) = 0;
    virtual NxU32 getFlags() const = 0;
    virtual void setFlags(NxU32 flags) = 0;
    virtual void setFrictionCombineMode(NxCombineMode mode) = 0;
    virtual void setRestitutionCombineMode(NxCombineMode mode) = 0;
};

class NxCCDSkeleton
{
public:
    virtual ~NxCCDSkeleton() {}
    virtual NxU32 getNbVertices() const = 0;
};

class NxJoint
{
public:
    void* userData = nullptr;
    virtual ~NxJoint() {}
    virtual NxJointType getType() const = 0;
    virtual NxJointState getState() const = 0;
    virtual NxActor* getActor(int index) const = 0;
    // Infinite limits never break; the force and the torque each have their own.
    virtual void setBreakable(NxReal maxForce, NxReal maxTorque) = 0;
    virtual void getBreakable(NxReal& maxForce, NxReal& maxTorque) const = 0;
    virtual NxScene& getScene() const = 0;
    virtual class NxRevoluteJoint* isRevoluteJoint() { return nullptr; }
    virtual class NxD6Joint* isD6Joint() { return nullptr; }
    virtual class NxDistanceJoint* isDistanceJoint() { return nullptr; }
};

class NxRevoluteJoint : public NxJoint
{
public:
    virtual void setLimits(const NxJointLimitPairDesc& limits) = 0;
    virtual bool getLimits(NxJointLimitPairDesc& limits) const = 0;
    virtual void setMotor(const NxMotorDesc& motor) = 0;
    virtual bool getMotor(NxMotorDesc& motor) const = 0;
    virtual void setSpring(const NxSpringDesc& spring) = 0;
    virtual bool getSpring(NxSpringDesc& spring) const = 0;
    virtual void setFlags(NxU32 flags) = 0;
    virtual NxU32 getFlags() const = 0;
    // The angle of actor 1's frame against actor 0's about the axis (0 where the frames
    // were made), and its rate.
    virtual NxReal getAngle() const = 0;
    virtual NxReal getVelocity() const = 0;
    // An invalid descriptor is reported and changes nothing; another pair of actors too.
    virtual void loadFromDesc(const NxRevoluteJointDesc& desc) = 0;
    virtual void saveToDesc(NxRevoluteJointDesc& desc) const = 0;
};

class NxDistanceJoint : public NxJoint
{
public:
    virtual void loadFromDesc(const NxDistanceJointDesc& desc) = 0;
    virtual void saveToDesc(NxDistanceJointDesc& desc) const = 0;
};

class NxD6Joint : public NxJoint
{
public:
    virtual void setDriveOrientation(const NxQuat& orientation) = 0;
    virtual void setDriveAngularVelocity(const NxVec3& velocity) = 0;
    virtual void setDrivePosition(const NxVec3& position) = 0;
    virtual void setDriveLinearVelocity(const NxVec3& velocity) = 0;
    virtual void loadFromDesc(const NxD6JointDesc& desc) = 0;
    virtual void saveToDesc(NxD6JointDesc& desc) const = 0;
};

class NxBoxShape;
class NxSphereShape;
class NxCapsuleShape;
class NxWheelShape;
class NxConvexShape;
class NxTriangleMeshShape;

class NxShape
{
public:
    void* userData = nullptr;
    virtual ~NxShape() {}
    virtual NxActor& getActor() const = 0;
    virtual NxShapeType getType() const = 0;
    virtual void setLocalPose(const NxMat34& pose) = 0;
    virtual NxMat34 getLocalPose() const = 0;
    // On a static actor's only shape this moves the actor.
    virtual void setGlobalPose(const NxMat34& pose) = 0;
    virtual NxMat34 getGlobalPose() const = 0;
    virtual void setGroup(NxCollisionGroup group) = 0;
    virtual NxCollisionGroup getGroup() const = 0;
    virtual void setFlag(NxU32 flag, bool value) = 0;
    // The bits of the flag that are raised.
    virtual NxU32 getFlag(NxU32 flag) const = 0;
    virtual void setMaterial(NxMaterialIndex index) = 0;
    virtual NxMaterialIndex getMaterial() const = 0;
    virtual void getWorldBounds(NxBounds3& bounds) const = 0;
    virtual bool raycast(const NxRay& ray, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit, bool firstHit) const = 0;
    virtual NxCCDSkeleton* getCCDSkeleton() const = 0;
    // Whether the shape and the sphere overlap (exactly).
    virtual bool checkOverlapSphere(const NxSphere& sphere) const = 0;
    virtual NxBoxShape* isBox() { return nullptr; }
    virtual NxSphereShape* isSphere() { return nullptr; }
    virtual NxCapsuleShape* isCapsule() { return nullptr; }
    virtual NxWheelShape* isWheel() { return nullptr; }
    virtual NxConvexShape* isConvexMesh() { return nullptr; }
    virtual NxTriangleMeshShape* isTriangleMesh() { return nullptr; }
};

class NxConvexShape : public NxShape
{
public:
    virtual NxConvexMesh& getConvexMesh() const = 0;
    virtual void saveToDesc(NxConvexShapeDesc& desc) const = 0;
};

// Raycast hits on it name the triangle (faceID, as cooked) and the hit's barycentric
// coordinates (point = (1 - u - v) p0 + u p1 + v p2).
class NxTriangleMeshShape : public NxShape
{
public:
    virtual NxTriangleMesh& getTriangleMesh() const = 0;
    virtual void saveToDesc(NxTriangleMeshShapeDesc& desc) const = 0;
};

class NxBoxShape : public NxShape
{
public:
    virtual void setDimensions(const NxVec3& halfSizes) = 0;
    virtual NxVec3 getDimensions() const = 0;
};

class NxSphereShape : public NxShape
{
public:
    virtual void setRadius(NxReal radius) = 0;
    virtual NxReal getRadius() const = 0;
};

class NxCapsuleShape : public NxShape
{
public:
    virtual void setRadius(NxReal radius) = 0;
    virtual void setHeight(NxReal height) = 0;
    virtual NxReal getRadius() const = 0;
    virtual NxReal getHeight() const = 0;
    virtual NxU32 getFlags() const = 0;
};

// The ground a wheel touches, as of the last step.
struct NxWheelContactData
{
    NxVec3 contactPoint, contactNormal, longitudalDirection, lateralDirection;
    NxReal contactForce = 0, longitudalSlip = 0, lateralSlip = 0;
    NxReal longitudalImpulse = 0, lateralImpulse = 0;
    NxMaterialIndex otherShapeMaterialIndex = 0;
    NxReal contactPosition = 0;  // distance of the contact from the shape's origin
};

class NxWheelShape : public NxShape
{
public:
    virtual void setRadius(NxReal radius) = 0;
    virtual NxReal getRadius() const = 0;
    virtual void setSuspensionTravel(NxReal travel) = 0;
    virtual NxReal getSuspensionTravel() const = 0;
    virtual void setSuspension(const NxSpringDesc& spring) = 0;
    virtual NxSpringDesc getSuspension() const = 0;
    virtual void setLongitudalTireForceFunction(const NxTireFunctionDesc& function) = 0;
    virtual NxTireFunctionDesc getLongitudalTireForceFunction() const = 0;
    virtual void setLateralTireForceFunction(const NxTireFunctionDesc& function) = 0;
    virtual NxTireFunctionDesc getLateralTireForceFunction() const = 0;
    virtual void setInverseWheelMass(NxReal inverseMass) = 0;
    virtual NxReal getInverseWheelMass() const = 0;
    virtual void setWheelFlags(NxU32 flags) = 0;
    virtual NxU32 getWheelFlags() const = 0;
    virtual void setMotorTorque(NxReal torque) = 0;
    virtual NxReal getMotorTorque() const = 0;
    virtual void setBrakeTorque(NxReal torque) = 0;
    virtual NxReal getBrakeTorque() const = 0;
    // Radians about the shape's local Y.
    virtual void setSteerAngle(NxReal angle) = 0;
    virtual NxReal getSteerAngle() const = 0;
    virtual void setAxleSpeed(NxReal speed) = 0;
    // Radians per second.
    virtual NxReal getAxleSpeed() const = 0;
    // The ground shape, or null in the air (the record is then left as it was).
    virtual NxShape* getContact(NxWheelContactData& data) const = 0;
};

class NxActor
{
public:
    void* userData = nullptr;
    virtual ~NxActor() {}
    virtual NxScene& getScene() const = 0;
    virtual bool isDynamic() const = 0;

    // Shapes.
    virtual NxShape* createShape(const NxShapeDesc& desc) = 0;
    virtual void releaseShape(NxShape& shape) = 0;
    virtual NxU32 getNbShapes() const = 0;
    virtual NxShape* const* getShapes() const = 0;

    virtual void setGroup(NxActorGroup group) = 0;
    virtual NxActorGroup getGroup() const = 0;
    virtual void raiseActorFlag(NxU32 flag) = 0;
    virtual void clearActorFlag(NxU32 flag) = 0;
    virtual bool readActorFlag(NxU32 flag) const = 0;

    // Pose of the actor frame.
    virtual void setGlobalPose(const NxMat34& pose) = 0;
    virtual void setGlobalPosition(const NxVec3& position) = 0;
    virtual void setGlobalOrientation(const NxMat33& orientation) = 0;
    virtual void setGlobalOrientationQuat(const NxQuat& orientation) = 0;
    virtual NxMat34 getGlobalPose() const = 0;
    virtual NxVec3 getGlobalPosition() const = 0;
    virtual NxMat33 getGlobalOrientation() const = 0;
    virtual NxQuat getGlobalOrientationQuat() const = 0;
    // Kinematic targets, reached during the next step.
    virtual void moveGlobalPose(const NxMat34& pose) = 0;
    virtual void moveGlobalPosition(const NxVec3& position) = 0;
    virtual void moveGlobalOrientation(const NxMat33& orientation) = 0;
    virtual void moveGlobalOrientationQuat(const NxQuat& orientation) = 0;

    // Mass.
    virtual void setCMassOffsetLocalPose(const NxMat34& pose) = 0;
    virtual void setCMassOffsetLocalPosition(const NxVec3& position) = 0;
    virtual void setCMassOffsetLocalOrientation(const NxMat33& orientation) = 0;
    virtual NxVec3 getCMassLocalPosition() const = 0;
    virtual NxMat33 getCMassLocalOrientation() const = 0;
    virtual NxVec3 getCMassGlobalPosition() const = 0;
    virtual void setMass(NxReal mass) = 0;
    virtual NxReal getMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const NxVec3& inertia) = 0;
    virtual NxVec3 getMassSpaceInertiaTensor() const = 0;
    // From the solid shapes' volumes: with density 0 the total mass is spread over them.
    virtual bool updateMassFromShapes(NxReal density, NxReal totalMass) = 0;

    // Motion.
    virtual void setLinearDamping(NxReal damping) = 0;
    virtual NxReal getLinearDamping() const = 0;
    virtual void setAngularDamping(NxReal damping) = 0;
    virtual NxReal getAngularDamping() const = 0;
    virtual void setLinearVelocity(const NxVec3& velocity) = 0;
    virtual NxVec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const NxVec3& velocity) = 0;
    virtual NxVec3 getAngularVelocity() const = 0;
    virtual void setMaxAngularVelocity(NxReal maximum) = 0;
    virtual NxReal getMaxAngularVelocity() const = 0;
    virtual void setSolverIterationCount(NxU32 count) = 0;
    virtual NxU32 getSolverIterationCount() const = 0;
    virtual void setSleepLinearVelocity(NxReal threshold) = 0;
    virtual NxReal getSleepLinearVelocity() const = 0;
    virtual void setSleepAngularVelocity(NxReal threshold) = 0;
    virtual NxReal getSleepAngularVelocity() const = 0;
    virtual void addForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true) = 0;
    virtual void addLocalForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true) = 0;
    virtual void addTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true) = 0;
    virtual void addLocalTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true) = 0;
    virtual void addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode = NX_FORCE,
                               bool wakeup = true) = 0;
    virtual NxVec3 getPointVelocity(const NxVec3& point) const = 0;
    virtual NxVec3 getLocalPointVelocity(const NxVec3& point) const = 0;

    // Body flags, sleep.
    virtual void raiseBodyFlag(NxU32 flag) = 0;
    virtual void clearBodyFlag(NxU32 flag) = 0;
    virtual bool readBodyFlag(NxU32 flag) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp(NxReal wakeCounterValue = 0.4f) = 0;
    virtual void putToSleep() = 0;
    virtual bool saveBodyToDesc(NxBodyDesc& desc) = 0;

    // Sweeps every shape of the actor along motion; answers the number of hits written.
    virtual NxU32 linearSweep(const NxVec3& motion, NxU32 flags, void* userData, NxU32 maxHits, NxSweepQueryHit* hits,
                              NxUserEntityReport<NxSweepQueryHit>* callback) = 0;
};

class NxScene
{
public:
    virtual ~NxScene() {}
    virtual void setGravity(const NxVec3& gravity) = 0;
    virtual void getGravity(NxVec3& gravity) const = 0;
    virtual void setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod method) = 0;

    virtual NxActor* createActor(const NxActorDesc& desc) = 0;
    virtual void releaseActor(NxActor& actor) = 0;
    virtual NxU32 getNbActors() const = 0;
    virtual NxU32 getNbStaticShapes() const = 0;
    virtual NxU32 getNbDynamicShapes() const = 0;
    virtual NxU32 getNbJoints() const = 0;
    virtual NxJoint* createJoint(const NxJointDesc& desc) = 0;
    virtual void releaseJoint(NxJoint& joint) = 0;
    virtual void setUserNotify(NxUserNotify* notify) = 0;
    virtual NxUserNotify* getUserNotify() const = 0;

    virtual NxMaterial* createMaterial(const NxMaterialDesc& desc) = 0;
    virtual void releaseMaterial(NxMaterial& material) = 0;
    // Material 0, the default, always exists.
    virtual NxMaterial* getMaterialFromIndex(NxMaterialIndex index) = 0;
    virtual NxU32 getNbMaterials() const = 0;

    virtual void setGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b, bool enable) = 0;
    virtual bool getGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b) const = 0;
    virtual void setActorGroupPairFlags(NxActorGroup a, NxActorGroup b, NxU32 flags) = 0;
    virtual NxU32 getActorGroupPairFlags(NxActorGroup a, NxActorGroup b) const = 0;
    virtual void setShapePairFlags(NxShape& a, NxShape& b, NxU32 flags) = 0;
    virtual NxU32 getShapePairFlags(NxShape& a, NxShape& b) const = 0;

    virtual void setUserContactReport(NxUserContactReport* report) = 0;
    virtual NxUserContactReport* getUserContactReport() const = 0;
    virtual void setUserTriggerReport(NxUserTriggerReport* report) = 0;
    virtual NxUserTriggerReport* getUserTriggerReport() const = 0;

    // Advances by exactly elapsedTime. A zero-length step finds contacts and triggers
    // and reports them without moving anything.
    // Queries. groups is a mask of collision groups (bit n for group n); shapes in other
    // groups, and shapes that disable raycasting for the raycasts, are left out.
    virtual bool raycastAnyShape(const NxRay& ray, NxShapesType shapes, NxU32 groups = 0xFFFFFFFF,
                                 NxReal maxDist = NX_MAX_REAL) = 0;
    // The closest hit's shape, or null.
    virtual NxShape* raycastClosestShape(const NxRay& ray, NxShapesType shapes, NxRaycastHit& hit,
                                         NxU32 groups = 0xFFFFFFFF, NxReal maxDist = NX_MAX_REAL,
                                         NxU32 hintFlags = 0xFFFFFFFF) = 0;
    // Every hit in no particular order; answers how many were reported.
    virtual NxU32 raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType shapes,
                                   NxU32 groups = 0xFFFFFFFF, NxReal maxDist = NX_MAX_REAL,
                                   NxU32 hintFlags = 0xFFFFFFFF) = 0;
    // The shapes whose bounds touch the sphere's (candidates, not tested exactly), to the
    // buffer and, in batches, to the callback; answers how many there were.
    virtual NxU32 overlapSphereShapes(const NxSphere& sphere, NxShapesType shapes, NxU32 maxShapes,
                                      NxShape** buffer, NxUserEntityReport<NxShape*>* callback,
                                      NxU32 activeGroups = 0xFFFFFFFF) = 0;
    virtual NxU32 linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, NxU32 flags, void* userData,
                                     NxU32 maxHits, NxSweepQueryHit* hits,
                                     NxUserEntityReport<NxSweepQueryHit>* callback,
                                     NxU32 activeGroups = 0xFFFFFFFF) = 0;

    virtual void simulate(NxReal elapsedTime) = 0;
    virtual void flushStream() = 0;
    virtual bool fetchResults(NxSimulationStatus status, bool block = false) = 0;
    virtual void flushCaches() = 0;
};

class NxPhysicsSDK
{
public:
    virtual ~NxPhysicsSDK() {}
    virtual NxScene* createScene(const NxSceneDesc& desc) = 0;
    virtual void releaseScene(NxScene& scene) = 0;
    virtual NxU32 getNbScenes() const = 0;
    virtual bool setParameter(NxParameter parameter, NxReal value) = 0;
    virtual NxReal getParameter(NxParameter parameter) const = 0;
    virtual NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) = 0;
    virtual void releaseCCDSkeleton(NxCCDSkeleton& skeleton) = 0;
    // A kit mesh from a stream that cooking wrote (read from its read position); null, with
    // an error, when the stream holds no cooked mesh of that kind or its counts do not fit it.
    virtual NxTriangleMesh* createTriangleMesh(NxStream& stream) = 0;
    virtual NxConvexMesh* createConvexMesh(NxStream& stream) = 0;
    // A mesh that is not this SDK's is refused with an error.
    virtual void releaseTriangleMesh(NxTriangleMesh& mesh) = 0;
    virtual void releaseConvexMesh(NxConvexMesh& mesh) = 0;
    virtual NxU32 getNbTriangleMeshes() const = 0;
    virtual NxU32 getNbConvexMeshes() const = 0;
    virtual void release() = 0;
};

// --- Character controllers ----------------------------------------------------------------

struct NxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    NxExtendedVec3() = default;
    NxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

enum NxControllerFlag
{
    NXCC_COLLISION_SIDES = 1 << 0,
    NXCC_COLLISION_UP = 1 << 1,
    NXCC_COLLISION_DOWN = 1 << 2
};
enum NxControllerAction { NX_ACTION_NONE = 0, NX_ACTION_PUSH = 1 };
enum NxCCTInteractionFlag { NXIF_INTERACTION_INCLUDE = 0, NXIF_INTERACTION_EXCLUDE = 1, NXIF_INTERACTION_USE_FILTER = 2 };

class NxController;

struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos;
    NxVec3 worldNormal;
    NxU32 id = 0;
    NxVec3 dir;
    NxReal length = 0;
};

struct NxControllersHit
{
    NxController* controller = nullptr;
    NxController* other = nullptr;
};

class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() {}
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

// An upright capsule (Y up) of radius and height (between the sphere centres).
struct NxCapsuleControllerDesc
{
    NxExtendedVec3 position;
    NxU32 upDirection = 1;
    NxReal slopeLimit = 0.707f, skinWidth = 0.1f, stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    NxU32 interactionFlag = 0;
    void* userData = nullptr;
    NxReal radius = 0, height = 0;
    NxU32 climbingMode = 1;
    bool isValid() const
    {
        return slopeLimit >= 0 && stepOffset >= 0 && skinWidth >= 0 && radius > 0 && height > 0;
    }
};

// Moves by collide and slide: a capsule swept against the scene's shapes, lifted by the
// step offset for the sideways pass and set down again, standing only on slopes whose
// normal's y is at least the slope limit (the cosine of the steepest angle).
class NxController
{
public:
    virtual ~NxController() {}
    // activeGroups: a mask of the collision groups it collides with.
    virtual void move(const NxVec3& displacement, NxU32 activeGroups, NxReal minDistance, NxU32& collisionFlags,
                      NxReal sharpness = 1.0f) = 0;
    virtual bool setPosition(const NxExtendedVec3& position) = 0;
    virtual const NxExtendedVec3& getPosition() const = 0;
    virtual const NxExtendedVec3& getFilteredPosition() const = 0;
    virtual const NxExtendedVec3& getDebugPosition() const = 0;
    virtual NxActor* getActor() const = 0;
    virtual void setStepOffset(NxReal offset) = 0;
    virtual void setCollision(bool enabled) = 0;
    virtual void reportSceneChanged() = 0;
    virtual void* getUserData() const = 0;
    virtual bool setRadius(NxReal radius) = 0;
    virtual bool setHeight(NxReal height) = 0;
    virtual NxReal getRadius() const = 0;
    virtual NxReal getHeight() const = 0;
    virtual NxReal getSlopeLimit() const = 0;
};

class NxControllerManager
{
public:
    virtual ~NxControllerManager() {}
    // Null for an invalid descriptor.
    virtual NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc) = 0;
    virtual void releaseController(NxController& controller) = 0;
    virtual NxU32 getNbControllers() const = 0;
    // The filtered positions catch up with the controllers.
    virtual void updateControllers() = 0;
};

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
void NxReleaseControllerManager(NxControllerManager* manager);

// The layer's own (no SDK call): each capsule sweep a controller makes, told as it is made,
// so that a measurement can make the same sweeps with Bullet directly. None by default.
struct NxControllerSweep
{
    const NxController* controller;
    NxReal radius, height;  // the swept capsule: the controller's, grown by its skin
    NxVec3 from, to;
};
typedef void (*NxControllerSweepObserver)(const NxControllerSweep& sweep, void* userData);
void NxSetControllerSweepObserver(NxControllerSweepObserver observer, void* userData);

// Null when the version is not this layer's or the SDK already exists.
NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& desc = NxPhysicsSDKDesc());
// The SDK NxCreatePhysicsSDK made, until its last release; null before and after.
NxPhysicsSDK* NxGetPhysicsSDK();

// Mesh cooking: the layer's own cooked form (points and triangles) written into the stream;
// false, writing nothing, for a mesh without points or triangles, with an index past the
// points or a point that is not finite, or (convex) points that span no volume. Cooking
// needs no SDK and may run on any thread. Initialising it only names the error stream used
// while there is no SDK.
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);
bool NxInitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream);
void NxCloseCooking();

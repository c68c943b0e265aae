#pragma once

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxMath.h"
#include "Platform/PhysicsKit/NxMeshes.h"
#include "Platform/PhysicsKit/NxShape.h"

#include <cstdint>

class NxScene;
class NxShape;

enum NxClothFlag : uint32_t
{
    NX_CLF_PRESSURE = 0x01,
    // The particles do not move.
    NX_CLF_STATIC = 0x02,
    NX_CLF_DISABLE_COLLISION = 0x04,
    NX_CLF_SELFCOLLISION = 0x08,
    NX_CLF_GRAVITY = 0x20,
    NX_CLF_BENDING = 0x40,
    NX_CLF_DAMPING = 0x100,
    NX_CLF_COLLISION_TWOWAY = 0x200,
    NX_CLF_TEARABLE = 0x1000,
};

enum NxClothMeshFlags : uint32_t
{
    // Cooked with room for tearing (the mesh's edges may split).
    NX_CLOTH_MESH_TEARABLE = 0x100,
};

enum NxClothAttachmentFlag : uint32_t
{
    NX_CLOTH_ATTACHMENT_TWOWAY = 1,
    NX_CLOTH_ATTACHMENT_TEARABLE = 2,
};

enum NxMeshDataFlags : uint32_t
{
    NX_MDF_16_BIT_INDICES = 1,
};

// Buffers the caller lends to a cloth: the kit writes its results into them, and only inside
// fetchResults, never past the maxima. A null start leaves that part out.
struct NxMeshData
{
    void* verticesPosBegin = nullptr;
    void* verticesNormalBegin = nullptr;
    uint32_t verticesPosByteStride = 0;
    uint32_t verticesNormalByteStride = 0;
    uint32_t maxVertices = 0;
    uint32_t* numVerticesPtr = nullptr;
    void* indicesBegin = nullptr;
    uint32_t indicesByteStride = 0;
    uint32_t maxIndices = 0;
    uint32_t* numIndicesPtr = nullptr;
    void* parentIndicesBegin = nullptr;
    uint32_t parentIndicesByteStride = 0;
    uint32_t maxParentIndices = 0;
    uint32_t* numParentIndicesPtr = nullptr;
    uint32_t flags = 0;
};

// Cloth cooking input: points and triangles (16-bit indices with NX_MF_16_BIT_INDICES), plus
// NX_CLOTH_MESH_TEARABLE.
struct NxClothMeshDesc : NxSimpleTriangleMesh
{
    bool isValid() const
    {
        const uint32_t indexBytes = (flags & NX_MF_16_BIT_INDICES) != 0 ? 2 : 4;
        return numVertices > 0 && numTriangles > 0 && points != nullptr && triangles != nullptr &&
               pointStrideBytes >= 12 && triangleStrideBytes >= 3 * indexBytes;
    }
};

class NxClothMesh
{
public:
    virtual ~NxClothMesh() = default;
    // The number of cloths made from the mesh.
    virtual uint32_t getReferenceCount() const = 0;
};

// Our kit's defaults. The positions are taken as given (world space).
struct NxClothDesc
{
    NxClothMesh* clothMesh = nullptr;
    NxMeshData meshData;
    float thickness = 0.01f;
    float selfCollisionThickness = 0.01f;
    float density = 1.0f;
    float bendingStiffness = 1.0f;
    float stretchingStiffness = 1.0f;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1.0f;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    float wakeUpCounter = 0.4f;
    float sleepLinearVelocity = 0.01f;
    uint32_t solverIterations = 5;
    uint32_t flags = NX_CLF_GRAVITY;
    NxCollisionGroup collisionGroup = 0;
    void* userData = nullptr;

    static bool InUnit(float v) { return v >= 0.0f && v <= 1.0f; }
    bool isValid() const
    {
        if (clothMesh == nullptr || !InUnit(bendingStiffness) || !InUnit(stretchingStiffness) ||
            !InUnit(dampingCoefficient) || !InUnit(friction) || !InUnit(attachmentResponseCoefficient))
            return false;
        if (!(density > 0.0f) || !(thickness >= 0.0f) || !(selfCollisionThickness >= 0.0f) || !(pressure >= 0.0f) ||
            !(collisionResponseCoefficient >= 0.0f) || !(attachmentTearFactor > 1.0f) || solverIterations == 0 ||
            collisionGroup >= 32)
            return false;
        if ((flags & NX_CLF_TEARABLE) != 0 && !(tearFactor > 1.0f))
            return false;
        return meshData.verticesPosBegin != nullptr && meshData.verticesPosByteStride >= 12;
    }
};

// A simulated cloth. Its user data is the engine's cloth component.
class NxCloth
{
public:
    virtual ~NxCloth() = default;
    virtual NxScene& getScene() const = 0;
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() const = 0;
    virtual uint32_t getNumberOfParticles() const = 0;
    // Acts on every step until replaced.
    virtual void setExternalAcceleration(const NxVec3& acceleration) = 0;
    virtual NxVec3 getExternalAcceleration() const = 0;

    virtual void setBendingStiffness(float value) = 0;
    virtual float getBendingStiffness() const = 0;
    virtual void setStretchingStiffness(float value) = 0;
    virtual float getStretchingStiffness() const = 0;
    virtual void setDampingCoefficient(float value) = 0;
    virtual float getDampingCoefficient() const = 0;
    virtual void setThickness(float value) = 0;
    virtual float getThickness() const = 0;
    virtual void setSelfCollisionThickness(float value) = 0;
    virtual float getSelfCollisionThickness() const = 0;
    virtual void setFriction(float value) = 0;
    virtual float getFriction() const = 0;
    virtual float getDensity() const = 0;
    virtual void setPressure(float value) = 0;
    virtual float getPressure() const = 0;
    virtual void setCollisionResponseCoefficient(float value) = 0;
    virtual float getCollisionResponseCoefficient() const = 0;
    virtual void setTearFactor(float value) = 0;
    virtual float getTearFactor() const = 0;
    virtual void setAttachmentTearFactor(float value) = 0;
    virtual float getAttachmentTearFactor() const = 0;
    virtual void setAttachmentResponseCoefficient(float value) = 0;
    virtual float getAttachmentResponseCoefficient() const = 0;
    virtual void setFlags(uint32_t flags) = 0;
    virtual uint32_t getFlags() const = 0;

    virtual bool isSleeping() const = 0;
    // Wakes the cloth; it may sleep again once it stayed still for wakeCounter seconds.
    virtual void wakeUp(float wakeCounter) = 0;
    virtual void putToSleep() = 0;
    virtual NxClothMesh* getClothMesh() const = 0;

    // Pins the particles inside the shape (or within the thickness of it) to the shape's frame.
    virtual void attachToShape(const NxShape* shape, uint32_t attachmentFlags) = 0;
    virtual void detachFromShape(const NxShape* shape) = 0;
    // Pushes the particles within radius of position, falling off linearly with the distance.
    virtual void addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, float radius,
                                       NxForceMode mode) = 0;

    // Skinned limits, one entry per particle, copied at the call (the caller reuses its arrays).
    // Coefficients are four floats: maxDistance, maxDistanceBias, collisionSphereRadius and
    // collisionSphereDistance. After each solve a particle stays within maxDistance of its
    // constraint position moved by maxDistanceBias x maxDistance along the constraint normal, and
    // outside the backstop sphere of collisionSphereRadius whose centre lies collisionSphereRadius
    // + collisionSphereDistance behind the constraint position along the normal.
    virtual void setConstrainCoefficients(const void* coefficients, uint32_t byteStride) = 0;
    virtual void setConstrainPositions(const void* positions, uint32_t byteStride) = 0;
    virtual void setConstrainNormals(const void* normals, uint32_t byteStride) = 0;
    // Moves every particle there and stops it (a teleport).
    virtual void setPositions(const void* positions, uint32_t byteStride) = 0;
};

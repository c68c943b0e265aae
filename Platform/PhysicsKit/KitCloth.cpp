/*
 * Simulates cloth as particles joined by distance links, moving predicted positions until the
 * constraints roughly hold and then deriving velocity from the distance moved. The constructor
 * loads particles from the cooked mesh and derives links, masses and rest volume; Simulate then
 * advances one step, and WriteResults copies the outcome into the buffers described by the
 * descriptor. During a step m_Position keeps the starting positions while the solvers change
 * m_Predicted in place, so their order decides which constraint has the last word. Setters note
 * the call before they check it, and a rejected value leaves the old one standing. Tearing adds
 * particles, so the per-particle arrays must grow together.
 */
#include "Platform/PhysicsKit/KitCloth.h"

#include "Platform/PhysicsKit/NxScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
NxVec3 Add(const NxVec3& a, const NxVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
NxVec3 Sub(const NxVec3& a, const NxVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
NxVec3 Scale(const NxVec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const NxVec3& a, const NxVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The result is as long as twice the area of the triangle spanned by a and b, which the mass and
// pressure code halves.
NxVec3 Cross(const NxVec3& a, const NxVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const NxVec3& a) { return std::sqrt(Dot(a, a)); }

// Particles slower than this for the wake counter fall asleep.
constexpr float kSmallestMass = 1e-6f;
} // namespace

// Writes positions, normals, indices and parents into the strided buffers that data describes.
// Normals are computed here from the triangles. Returns false when vertices or indices do not fit.
bool WriteClothMeshData(const NxMeshData& data, const std::vector<NxVec3>& positions,
                        const std::vector<uint32_t>& triangles, const std::vector<uint32_t>& parents)
{
    const uint32_t vertexCount = static_cast<uint32_t>(positions.size());
    const uint32_t indexCount = static_cast<uint32_t>(triangles.size());
    // Checked before the first write, so on failure the buffers and the counts keep their former
    // contents. The index limit matters only when there is an index buffer.
    if (vertexCount > data.maxVertices || (data.indicesBegin != nullptr && indexCount > data.maxIndices))
        return false;
    std::vector<NxVec3> normals(vertexCount);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // A triangle with an index out of range adds nothing to the normals, but its indices are
        // still copied out below.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        // The unnormalised cross product weighs each face by its area.
        const NxVec3 n = Cross(Sub(positions[b], positions[a]), Sub(positions[c], positions[a]));
        for (uint32_t v : {a, b, c})
            normals[v] = Add(normals[v], n);
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        uint8_t* out = static_cast<uint8_t*>(data.verticesPosBegin) + size_t(data.verticesPosByteStride) * i;
        std::memcpy(out, &positions[i], 12);
        if (data.verticesNormalBegin != nullptr)
        {
            const float length = Length(normals[i]);
            // A vertex with no face, or whose faces cancel out, has no direction to normalise; the
            // test avoids a division by zero.
            const NxVec3 n = length > 0.0f ? Scale(normals[i], 1.0f / length) : NxVec3();
            std::memcpy(static_cast<uint8_t*>(data.verticesNormalBegin) + size_t(data.verticesNormalByteStride) * i,
                        &n, 12);
        }
    }
    if (data.numVerticesPtr != nullptr)
        *data.numVerticesPtr = vertexCount;
    const bool sixteenBit = (data.flags & NX_MDF_16_BIT_INDICES) != 0;
    if (data.indicesBegin != nullptr)
    {
        // A stride of zero means tightly packed: 2 bytes for 16-bit indices, otherwise 4. The
        // parent indices below follow the same flag and the same rule.
        const uint32_t stride = data.indicesByteStride != 0 ? data.indicesByteStride : (sixteenBit ? 2u : 4u);
        for (uint32_t i = 0; i < indexCount; ++i)
        {
            uint8_t* out = static_cast<uint8_t*>(data.indicesBegin) + size_t(stride) * i;
            if (sixteenBit)
            {
                const uint16_t value = static_cast<uint16_t>(triangles[i]);
                std::memcpy(out, &value, 2);
            }
            else
                std::memcpy(out, &triangles[i], 4);
        }
        if (data.numIndicesPtr != nullptr)
            *data.numIndicesPtr = indexCount;
    }
    if (data.parentIndicesBegin != nullptr)
    {
        // Parents are cut to the space available instead of failing the call: 100 parents with
        // room for 64 write 64, and 64 is the count reported.
        const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(parents.size()), data.maxParentIndices);
        const uint32_t stride =
            data.parentIndicesByteStride != 0 ? data.parentIndicesByteStride : (sixteenBit ? 2u : 4u);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t* out = static_cast<uint8_t*>(data.parentIndicesBegin) + size_t(stride) * i;
            if (sixteenBit)
            {
                const uint16_t value = static_cast<uint16_t>(parents[i]);
                std::memcpy(out, &value, 2);
            }
            else
                std::memcpy(out, &parents[i], 4);
        }
        if (data.numParentIndicesPtr != nullptr)
            *data.numParentIndicesPtr = count;
    }
    return true;
}

// Without a mesh the arrays stay empty, and Simulate and WriteResults then do nothing. With one,
// the rest positions and triangles must be in place before RebuildTopology and ComputeMasses,
// which read them.
KitCloth::KitCloth(NxScene& scene, const NxClothDesc& desc, const KitReporter& reporter)
    : m_Scene(scene), m_Desc(desc), m_Reporter(reporter), m_WakeCounter(desc.wakeUpCounter)
{
    auto* mesh = static_cast<KitClothMesh*>(m_Desc.clothMesh);
    if (mesh == nullptr)
        return;
    // Balanced by RemoveReference in the destructor; it keeps the mesh counted as in use for the
    // life of the cloth.
    mesh->AddReference();
    const CookedClothMesh& data = mesh->Data();
    const uint32_t count = data.VertexCount();
    m_Position.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Position[i] = {data.points[3 * i], data.points[3 * i + 1], data.points[3 * i + 2]};
    m_Rest = m_Position;
    m_Velocity.assign(count, NxVec3());
    m_PendingAcceleration.assign(count, NxVec3());
    m_Parent.resize(count);
    // Each original vertex is its own parent; only copies made by SplitVertex name another vertex.
    for (uint32_t i = 0; i < count; ++i)
        m_Parent[i] = i;
    m_Triangles = data.triangles;
    RebuildTopology();
    ComputeMasses();
    // A surface counts as closed when there is one bending pair for every two triangle indices,
    // that is, when each edge is shared by two triangles. A tetrahedron has 12 indices and 6
    // edges, so 6 pairs pass. An open sheet has border edges without a pair and falls short.
    m_Closed = m_Bending.size() * 2 == m_Triangles.size() && !m_Triangles.empty();
    m_RestVolume = Volume();
}

KitCloth::~KitCloth()
{
    if (m_Desc.clothMesh != nullptr)
        static_cast<KitClothMesh*>(m_Desc.clothMesh)->RemoveReference();
}

// Shared body of the setters for values from 0 to 1. The name in call serves both the note and the
// error text, which adds the class prefix.
void KitCloth::SetUnit(const char* call, float& field, float value)
{
    Note(call, {value});
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(value >= 0.0f && value <= 1.0f))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, (std::string("NxCloth::") + call + ": not in [0, 1]").c_str());
        return;
    }
    field = value;
}

void KitCloth::SetAtLeastZero(const char* call, float& field, float value)
{
    Note(call, {value});
    // NaN fails the first test and infinity the second; both are reported with the same message as
    // a negative value.
    if (!(value >= 0.0f) || !std::isfinite(value))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, (std::string("NxCloth::") + call + ": negative").c_str());
        return;
    }
    field = value;
}

void KitCloth::setTearFactor(float value)
{
    Note("setTearFactor", {value});
    // The factor multiplies a link's rest length in Tear, so at 1 or below a link would tear
    // without being stretched.
    if (!(value > 1.0f) || !std::isfinite(value))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxCloth::setTearFactor: not above 1");
        return;
    }
    m_Desc.tearFactor = value;
}

void KitCloth::setAttachmentTearFactor(float value)
{
    Note("setAttachmentTearFactor", {value});
    if (!(value > 1.0f) || !std::isfinite(value))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxCloth::setAttachmentTearFactor: not above 1");
        return;
    }
    m_Desc.attachmentTearFactor = value;
}

void KitCloth::setExternalAcceleration(const NxVec3& acceleration)
{
    Note("setExternalAcceleration", {acceleration.x, acceleration.y, acceleration.z});
    if (!acceleration.isFinite())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxCloth::setExternalAcceleration: not finite");
        return;
    }
    m_ExternalAcceleration = acceleration;
}

void KitCloth::setFlags(uint32_t flags)
{
    // The incoming tearable bit is ignored in both directions, neither switched on nor off; the
    // other bits are replaced as a whole.
    Note("setFlags", {static_cast<double>(flags)});
    // Tearability is fixed at creation: the lent buffers were sized for it.
    m_Desc.flags = (flags & ~NX_CLF_TEARABLE) | (m_Desc.flags & NX_CLF_TEARABLE);
}

// The counter is the time the cloth may stay slow before Simulate puts it to sleep again. Once a
// step moves fast enough, the descriptor's own value replaces it.
void KitCloth::wakeUp(float wakeCounter)
{
    Note("wakeUp", {wakeCounter});
    m_Sleeping = false;
    m_WakeCounter = wakeCounter;
}

void KitCloth::putToSleep()
{
    Note("putToSleep", {});
    m_Sleeping = true;
    // Cleared so that the cloth starts from rest when woken instead of resuming its old motion.
    std::fill(m_Velocity.begin(), m_Velocity.end(), NxVec3());
}

// Counts pins, not particles: a particle attached to two shapes counts twice.
uint32_t KitCloth::AttachedCount() const
{
    return static_cast<uint32_t>(m_Pins.size());
}

// Pins the particles that touch the shape at this moment. Each pin remembers its place in the
// shape's own space, so SolvePins can carry the particle along as the shape moves. The shape
// pointer is kept, so the shape must be detached before it is destroyed.
void KitCloth::attachToShape(const NxShape* shape, uint32_t attachmentFlags)
{
    Note("attachToShape", {static_cast<double>(attachmentFlags)});
    if (shape == nullptr)
        return;
    const NxMat34 pose = shape->getGlobalPose();
    const NxMat34 inverse = NxInverse(pose);
    // The lower bound gives even a cloth of zero thickness a small sphere to test with.
    const float radius = std::max(m_Desc.thickness, 1e-4f);
    for (uint32_t i = 0; i < m_Position.size(); ++i)
    {
        if (!shape->checkOverlapSphere(NxSphere{m_Position[i], radius}))
            continue;
        // Attaching again to the same shape adds only particles not yet pinned to it, and existing
        // pins keep their old place and flags. A pin to another shape does not count.
        const bool pinned = std::any_of(m_Pins.begin(), m_Pins.end(), [&](const Pin& pin) {
            return pin.particle == i && pin.shape == shape;
        });
        if (pinned)
            continue;
        const NxVec3 local = NxMul(inverse, m_Position[i]);
        // The rest offset is the distance from the shape's origin, raised to at least radius so
        // that the tearing limits in SolvePins cannot shrink to zero for a particle sitting at the
        // origin.
        m_Pins.push_back({shape, i, local, std::max(Length(local), radius), attachmentFlags});
    }
}

void KitCloth::detachFromShape(const NxShape* shape)
{
    Note("detachFromShape", {});
    // The freed particles keep their position and velocity and move as ordinary ones from the next
    // step.
    std::erase_if(m_Pins, [&](const Pin& pin) { return pin.shape == shape; });
}

namespace
{
// Gathers count elements spaced byteStride bytes apart into a packed vector; a null source empties
// it. Copying bytes means the source needs no particular alignment, but T must be trivially
// copyable.
template <class T>
void CopyStrided(std::vector<T>& out, size_t count, const void* source, uint32_t byteStride)
{
    out.resize(source != nullptr ? count : 0);
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    for (size_t i = 0; i < out.size(); ++i)
        std::memcpy(&out[i], bytes + i * byteStride, sizeof(T));
}
} // namespace

// Copies one limit per current particle, so the caller's memory is not needed afterwards. Passing
// null empties the limits and so turns the skin constraint off.
void KitCloth::setConstrainCoefficients(const void* coefficients, uint32_t byteStride)
{
    Note("setConstrainCoefficients", {static_cast<double>(byteStride)});
    CopyStrided(m_SkinLimits, m_Position.size(), coefficients, byteStride);
}

void KitCloth::setConstrainPositions(const void* positions, uint32_t byteStride)
{
    Note("setConstrainPositions", {static_cast<double>(byteStride)});
    CopyStrided(m_SkinPositions, m_Position.size(), positions, byteStride);
}

// Null normals leave the distance limit working, but SolveSkinConstraints then drops the bias and
// the backstop, which both need a direction.
void KitCloth::setConstrainNormals(const void* normals, uint32_t byteStride)
{
    Note("setConstrainNormals", {static_cast<double>(byteStride)});
    CopyStrided(m_SkinNormals, m_Position.size(), normals, byteStride);
}

// Teleports the cloth: old velocities are dropped, while rest positions and link lengths stay, so
// a shape that stretches the links is pulled back in the next steps. A sleeping cloth stays
// asleep.
void KitCloth::setPositions(const void* positions, uint32_t byteStride)
{
    Note("setPositions", {static_cast<double>(byteStride)});
    if (positions == nullptr)
        return;
    std::vector<NxVec3> moved;
    CopyStrided(moved, m_Position.size(), positions, byteStride);
    m_Position = std::move(moved);
    std::fill(m_Velocity.begin(), m_Velocity.end(), NxVec3());
}

std::vector<std::array<float, 4>> KitCloth::SkinLimits() const
{
    std::vector<std::array<float, 4>> limits;
    for (const SkinLimit& limit : m_SkinLimits)
        limits.push_back({limit.maxDistance, limit.maxDistanceBias, limit.collisionSphereRadius,
                          limit.collisionSphereDistance});
    return limits;
}

// Keeps each particle near its skinned position: first inside a sphere of maxDistance, then
// outside a backstop sphere. The backstop comes second, so it wins where the two disagree.
void KitCloth::SolveSkinConstraints()
{
    // The smallest of the three arrays sets the count, so missing limits or positions mean no work
    // rather than a read past the end.
    const size_t count = std::min({m_Predicted.size(), m_SkinLimits.size(), m_SkinPositions.size()});
    const bool normals = m_SkinNormals.size() >= count;
    for (size_t i = 0; i < count; ++i)
    {
        const SkinLimit& limit = m_SkinLimits[i];
        const NxVec3 normal = normals ? m_SkinNormals[i] : NxVec3();
        NxVec3& p = m_Predicted[i];
        // The limit sphere, its centre moved along the normal by the bias.
        const float radius = std::max(0.0f, limit.maxDistance);
        // With a maxDistance of 2 and a bias of 0.5 the centre moves 1 unit along the normal.
        const NxVec3 centre = Add(m_SkinPositions[i], Scale(normal, limit.maxDistanceBias * radius));
        const NxVec3 offset = Sub(p, centre);
        const float distance = Length(offset);
        // An outlying particle is brought to the sphere's surface: at distance 4 with radius 2 its
        // offset is halved. A radius of zero holds it at the centre.
        if (distance > radius)
            p = distance > 0.0f ? Add(centre, Scale(offset, radius / distance)) : centre;
        // The backstop behind the skinned surface.
        const float backstop = limit.collisionSphereRadius;
        if (!normals || !(backstop > 0.0f))
            continue;
        // The centre lies a full radius plus the collision distance behind the skin. With radius
        // 10 and distance 1 it is 11 behind, so the sphere's nearest point is 1 behind.
        const NxVec3 behind =
            Sub(m_SkinPositions[i], Scale(normal, backstop + limit.collisionSphereDistance));
        const NxVec3 out = Sub(p, behind);
        const float length = Length(out);
        if (length < backstop && length > 0.0f)
            p = Add(behind, Scale(out, backstop / length));
    }
}

// Pushes the particles within radius, with a strength that falls linearly to zero at the edge: at
// distance 1 in a radius of 4 a particle gets 0.75 of the force. It does not wake a sleeping
// cloth.
void KitCloth::addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, float radius, NxForceMode mode)
{
    Note("addDirectedForceAtPos", {position.x, position.y, position.z, force.x, force.y, force.z, radius,
                                   static_cast<double>(mode)});
    // A radius above zero is needed for the division below; the negated form also turns NaN away.
    if (!position.isFinite() || !force.isFinite() || !(radius > 0.0f))
        return;
    for (uint32_t i = 0; i < m_Position.size(); ++i)
    {
        const float distance = Length(Sub(m_Position[i], position));
        if (distance >= radius)
            continue;
        const NxVec3 f = Scale(force, 1.0f - distance / radius);
        switch (mode)
        {
        // Forces and accelerations act over time, so they wait in m_PendingAcceleration until
        // Simulate multiplies them by the step. Impulses and velocity changes act on the velocity
        // at once.
        case NX_FORCE:
            m_PendingAcceleration[i] = Add(m_PendingAcceleration[i], Scale(f, m_InverseMass[i]));
            break;
        case NX_ACCELERATION:
            m_PendingAcceleration[i] = Add(m_PendingAcceleration[i], f);
            break;
        case NX_IMPULSE:
        case NX_SMOOTH_IMPULSE:
            m_Velocity[i] = Add(m_Velocity[i], Scale(f, m_InverseMass[i]));
            break;
        case NX_VELOCITY_CHANGE:
        case NX_SMOOTH_VELOCITY_CHANGE:
            m_Velocity[i] = Add(m_Velocity[i], f);
            break;
        }
    }
}

// Derives the stretch and bending links from the current triangles. Lengths come from m_Rest and
// not from the deformed positions, so rebuilding after a tear does not make the present stretch
// permanent.
void KitCloth::RebuildTopology()
{
    std::vector<uint32_t> edges, pairs;
    BuildClothTopology(m_Triangles, edges, pairs);
    m_Stretch.clear();
    m_Bending.clear();
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
        m_Stretch.push_back({edges[i], edges[i + 1], Length(Sub(m_Rest[edges[i]], m_Rest[edges[i + 1]]))});
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        m_Bending.push_back({pairs[i], pairs[i + 1], Length(Sub(m_Rest[pairs[i]], m_Rest[pairs[i + 1]]))});
}

// Gives each corner a third of its triangle's mass: density 1 and area 6 add 2 to each corner.
// Rest positions are used, so stretching does not change the mass.
void KitCloth::ComputeMasses()
{
    std::vector<float> mass(m_Position.size(), 0.0f);
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint32_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        const float area = 0.5f * Length(Cross(Sub(m_Rest[b], m_Rest[a]), Sub(m_Rest[c], m_Rest[a])));
        for (uint32_t v : {a, b, c})
            mass[v] += m_Desc.density * area / 3.0f;
    }
    m_InverseMass.resize(mass.size());
    for (size_t i = 0; i < mass.size(); ++i)
        m_InverseMass[i] = 1.0f / std::max(mass[i], kSmallestMass);
}

// Sums the signed volumes of the tetrahedra between each triangle and the origin. For a closed
// surface the parts outside cancel and the origin's place does not matter; for an open one the
// result has no such meaning, hence the m_Closed test in SolvePressure.
float KitCloth::Volume() const
{
    float volume = 0.0f;
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
        volume += Dot(m_Position[m_Triangles[t]],
                      Cross(m_Position[m_Triangles[t + 1]], m_Position[m_Triangles[t + 2]])) /
                  6.0f;
    return volume;
}

// Moves both ends of each link toward its rest length, the lighter end further. Corrections apply
// at once, so later links see them, and repeated iterations spread the effect through the cloth.
void KitCloth::SolveLinks(const std::vector<Link>& links, float stiffness)
{
    for (const Link& link : links)
    {
        const float wa = m_InverseMass[link.a], wb = m_InverseMass[link.b];
        if (wa + wb <= 0.0f)
            continue;
        const NxVec3 d = Sub(m_Predicted[link.b], m_Predicted[link.a]);
        const float length = Length(d);
        // Two coinciding ends give no direction to push along and would divide by zero.
        if (length <= 0.0f)
            continue;
        // Example: rest 1, length 1.5, stiffness 1 and both inverse masses 1 give d / 6, a
        // correction 0.25 long; each end moves by that and the length is 1 again.
        const NxVec3 correction = Scale(d, stiffness * (length - link.rest) / (length * (wa + wb)));
        m_Predicted[link.a] = Add(m_Predicted[link.a], Scale(correction, wa));
        m_Predicted[link.b] = Sub(m_Predicted[link.b], Scale(correction, wb));
    }
}

// Puts each pinned particle exactly on its place in the moving shape. A positive elapsedTime also
// lets two-way pins push back on the body; Simulate passes it in the last iteration only, so the
// force is applied once a step.
void KitCloth::SolvePins(float elapsedTime)
{
    for (size_t p = 0; p < m_Pins.size();)
    {
        Pin& pin = m_Pins[p];
        const NxMat34 pose = pin.shape->getGlobalPose();
        const NxVec3 target = NxMul(pose, pin.local);
        const NxVec3 pull = Sub(m_Predicted[pin.particle], target);
        // A tear needs both distances to be exceeded. With a rest offset of 2 and a factor of 1.5,
        // the particle must be more than 3 from the shape's origin and more than 1 from its pin.
        if ((pin.flags & NX_CLOTH_ATTACHMENT_TEARABLE) != 0 &&
            Length(Sub(m_Predicted[pin.particle], pose.t)) > m_Desc.attachmentTearFactor * pin.restOffset &&
            Length(pull) > (m_Desc.attachmentTearFactor - 1.0f) * pin.restOffset)
        {
            // Erasing moves the next pin into this slot, so p must not advance.
            m_Pins.erase(m_Pins.begin() + static_cast<long>(p));
            continue;
        }
        if ((pin.flags & NX_CLOTH_ATTACHMENT_TWOWAY) != 0 && elapsedTime > 0.0f)
        {
            NxActor& actor = pin.shape->getActor();
            if (actor.isDynamic())
            {
                const float mass = 1.0f / m_InverseMass[pin.particle];
                // Mass times distance over time squared is the force that matches the pull held
                // back by the pin; it has to be worked out before the particle is set to the
                // target.
                const NxVec3 force = Scale(pull, mass * m_Desc.attachmentResponseCoefficient / (elapsedTime * elapsedTime));
                actor.addForceAtPos(force, target, NX_FORCE, true);
            }
        }
        m_Predicted[pin.particle] = target;
        ++p;
    }
}

namespace
{
// 21 bits per axis; cells that far apart share keys, which only adds candidates.
uint64_t CellKey(int64_t x, int64_t y, int64_t z)
{
    constexpr uint64_t mask = (1u << 21) - 1u;
    return ((static_cast<uint64_t>(x) & mask) << 42) | ((static_cast<uint64_t>(y) & mask) << 21) |
           (static_cast<uint64_t>(z) & mask);
}

// Scatters keys over the table. The mask must be a power of two minus one, as the size loop in
// SolveSelfCollision ensures.
uint32_t CellSlot(uint64_t key, uint32_t mask)
{
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

// Pushes apart particles closer than the self-collision thickness. Cells are as wide as that
// distance, so a particle's possible partners lie in its own cell or the 26 around it.
void KitCloth::SolveSelfCollision()
{
    const float distance = m_Desc.selfCollisionThickness;
    if (!(distance > 0.0f))
        return;
    const float inverseCell = 1.0f / distance;
    const float distance2 = distance * distance;
    const uint32_t count = static_cast<uint32_t>(m_Predicted.size());
    auto cellOf = [&](const NxVec3& p, int64_t& x, int64_t& y, int64_t& z) {
        x = static_cast<int64_t>(std::floor(p.x * inverseCell));
        y = static_cast<int64_t>(std::floor(p.y * inverseCell));
        z = static_cast<int64_t>(std::floor(p.z * inverseCell));
    };
    // The particles sorted by cell, each cell found in one probe sequence.
    m_SelfCells.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        int64_t x, y, z;
        cellOf(m_Predicted[i], x, y, z);
        m_SelfCells[i] = {CellKey(x, y, z), i};
    }
    // Sorting brings the particles of one cell together, so a cell is fully described by where its
    // run begins.
    std::sort(m_SelfCells.begin(), m_SelfCells.end());
    uint32_t size = 16;
    // At least twice as many slots as particles keeps half the table empty, so a probe always
    // meets an empty slot and ends. 100 particles give 256 slots.
    while (size < 2 * count)
        size *= 2;
    const uint32_t mask = size - 1;
    m_SelfTable.assign(size, 0);
    for (uint32_t k = 0; k < count; ++k)
    {
        if (k > 0 && m_SelfCells[k].first == m_SelfCells[k - 1].first)
            continue;
        uint32_t slot = CellSlot(m_SelfCells[k].first, mask);
        while (m_SelfTable[slot] != 0)
            slot = (slot + 1) & mask;
        // Stored plus one because zero marks an empty slot; readers subtract it again.
        m_SelfTable[slot] = k + 1;
    }
    auto firstOf = [&](uint64_t key) -> uint32_t {
        for (uint32_t slot = CellSlot(key, mask);; slot = (slot + 1) & mask)
        {
            const uint32_t entry = m_SelfTable[slot];
            if (entry == 0 || m_SelfCells[entry - 1].first == key)
                return entry;
        }
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        int64_t cx, cy, cz;
        // Computed afresh, as earlier pairs may already have pushed this particle. The sorted
        // cells are not updated during the pass.
        cellOf(m_Predicted[i], cx, cy, cz);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz)
                {
                    const uint64_t key = CellKey(cx + dx, cy + dy, cz + dz);
                    const uint32_t entry = firstOf(key);
                    if (entry == 0)
                        continue;
                    for (uint32_t k = entry - 1; k < count && m_SelfCells[k].first == key; ++k)
                    {
                        const uint32_t j = m_SelfCells[k].second;
                        // Handles a pair only from its lower index, which also excludes the
                        // particle itself.
                        if (j <= i)
                            continue;
                        const NxVec3 d = Sub(m_Predicted[j], m_Predicted[i]);
                        const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
                        const float wi = m_InverseMass[i], wj = m_InverseMass[j];
                        if (length2 >= distance2 || length2 <= 0.0f || wi + wj <= 0.0f)
                            continue;
                        // Rest neighbours closer than the thickness are not collisions.
                        const NxVec3 rest = Sub(m_Rest[i], m_Rest[j]);
                        // Without this, links shorter than the thickness would be pushed apart
                        // here and pulled together by SolveLinks in every iteration.
                        if (rest.x * rest.x + rest.y * rest.y + rest.z * rest.z < distance2)
                            continue;
                        const float length = std::sqrt(length2);
                        // Closes the whole gap, shared by inverse mass: at thickness 0.1 and
                        // length 0.06, two equal particles move 0.02 each.
                        const NxVec3 push = Scale(d, (distance - length) / (length * (wi + wj)));
                        m_Predicted[i] = Sub(m_Predicted[i], Scale(push, wi));
                        m_Predicted[j] = Add(m_Predicted[j], Scale(push, wj));
                    }
                }
    }
}

void KitCloth::SolvePressure()
{
    if (!m_Closed || m_RestVolume == 0.0f)
        return;
    // Volume reads m_Position, so the arrays trade places to measure the predicted shape. They
    // must be swapped back before any return.
    std::swap(m_Position, m_Predicted);
    const float volume = Volume();
    std::vector<NxVec3> normals(m_Position.size());
    float area = 0.0f;
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint32_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        const NxVec3 n = Cross(Sub(m_Position[b], m_Position[a]), Sub(m_Position[c], m_Position[a]));
        area += 0.5f * Length(n);
        for (uint32_t v : {a, b, c})
            normals[v] = Add(normals[v], n);
    }
    std::swap(m_Position, m_Predicted);
    if (area <= 0.0f || volume == 0.0f)
        return;
    // The surface moves out (or in) by the volume it lacks over its area.
    const float offset = (m_Desc.pressure * m_RestVolume - volume) / area;
    for (size_t i = 0; i < m_Predicted.size(); ++i)
    {
        const float length = Length(normals[i]);
        if (length > 0.0f && m_InverseMass[i] > 0.0f)
            m_Predicted[i] = Add(m_Predicted[i], Scale(normals[i], offset / length));
    }
}

// Lifts each particle out of whatever the world reports at its predicted position, then applies
// friction. The body is pushed back only when elapsedTime is positive, which Simulate arranges for
// the last iteration.
void KitCloth::Collide(KitClothWorld& world, float elapsedTime)
{
    const float radius = std::max(m_Desc.thickness, 1e-4f);
    for (uint32_t i = 0; i < m_Predicted.size(); ++i)
    {
        KitClothContact contact;
        if (!world.CollideSphere(m_Predicted[i], radius, m_Desc.collisionGroup, contact))
            continue;
        m_Predicted[i] = Add(m_Predicted[i], Scale(contact.normal, contact.depth));
        // Friction takes away part of the motion along the surface.
        const NxVec3 motion = Sub(m_Predicted[i], m_Position[i]);
        // Motion is measured from the start of the step. Removing its part along the normal leaves
        // the sliding; a friction of 1 cancels that entirely, 0 keeps it.
        const NxVec3 tangent = Sub(motion, Scale(contact.normal, Dot(motion, contact.normal)));
        m_Predicted[i] = Sub(m_Predicted[i], Scale(tangent, m_Desc.friction));
        if ((m_Desc.flags & NX_CLF_COLLISION_TWOWAY) != 0 && contact.shape != nullptr && elapsedTime > 0.0f)
        {
            NxActor& actor = contact.shape->getActor();
            if (actor.isDynamic())
            {
                const float mass = 1.0f / m_InverseMass[i];
                const NxVec3 impulse =
                    Scale(contact.normal, -contact.depth * mass * m_Desc.collisionResponseCoefficient / elapsedTime);
                actor.addForceAtPos(impulse, m_Predicted[i], NX_IMPULSE, true);
            }
        }
    }
}

// Duplicates a vertex and hands the copy to the triangles lying in the given direction, which
// opens the seam. Returns false, with nothing changed, when the buffers are full or there is
// nothing to divide.
bool KitCloth::SplitVertex(uint32_t vertex, const NxVec3& direction)
{
    const NxMeshData& data = m_Desc.meshData;
    if (m_Position.size() >= data.maxVertices ||
        (data.parentIndicesBegin != nullptr && m_Position.size() >= data.maxParentIndices))
        return false;
    std::vector<size_t> far;
    size_t incident = 0;
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        int corner = -1;
        for (int c = 0; c < 3; ++c)
            if (m_Triangles[t + c] == vertex)
                corner = c;
        if (corner < 0)
            continue;
        ++incident;
        const NxVec3 centroid = Scale(
            Add(Add(m_Position[m_Triangles[t]], m_Position[m_Triangles[t + 1]]), m_Position[m_Triangles[t + 2]]),
            1.0f / 3.0f);
        // Remembers the place in the index list, not the triangle: corner 2 of the triangle
        // starting at 6 is entry 8, which can later be overwritten directly.
        if (Dot(Sub(centroid, m_Position[vertex]), direction) > 0.0f)
            far.push_back(t + static_cast<size_t>(corner));
    }
    // Both sides need at least one triangle; otherwise the original or the copy would end up
    // without any.
    if (far.empty() || far.size() == incident)
        return false;
    const uint32_t copy = static_cast<uint32_t>(m_Position.size());
    // The copy starts in the same state as its original but without pending acceleration. These
    // arrays share one index, so a new per-particle array has to be extended here as well.
    m_Position.push_back(m_Position[vertex]);
    m_Predicted.push_back(m_Predicted[vertex]);
    m_Velocity.push_back(m_Velocity[vertex]);
    m_Rest.push_back(m_Rest[vertex]);
    m_PendingAcceleration.push_back(NxVec3());
    m_InverseMass.push_back(m_InverseMass[vertex]);
    m_Parent.push_back(vertex);
    for (size_t corner : far)
        m_Triangles[corner] = copy;
    return true;
}

// Splits the cloth at links stretched beyond tearFactor: with a factor of 1.5 and rest length 2,
// beyond 3. Links are rebuilt only after the loop, because RebuildTopology clears the list being
// walked.
void KitCloth::Tear()
{
    bool torn = false;
    for (const Link& link : m_Stretch)
    {
        const NxVec3 d = Sub(m_Predicted[link.b], m_Predicted[link.a]);
        if (Length(d) <= m_Desc.tearFactor * link.rest)
            continue;
        auto count = [&](uint32_t v) { return std::count(m_Triangles.begin(), m_Triangles.end(), v); };
        // The end with more triangles splits, its triangles toward the other end going to the copy.
        const bool splitA = count(link.a) >= count(link.b);
        const uint32_t vertex = splitA ? link.a : link.b;
        const NxVec3 direction = splitA ? d : Scale(d, -1.0f);
        // The call stands first so that it still runs once something has torn; the other way
        // round, the or would skip it.
        torn = SplitVertex(vertex, direction) || torn;
        if (m_Position.size() >= m_Desc.meshData.maxVertices)
            break;
    }
    if (torn)
        RebuildTopology();
}

// Advances the cloth one step: predict, solve, tear, then commit. A null world means no collision.
// The time must be above zero, as velocity is found by dividing by it.
void KitCloth::Simulate(float elapsedTime, const NxVec3& gravity, KitClothWorld* world)
{
    if (m_Position.empty() || !(elapsedTime > 0.0f))
        return;
    if (m_Sleeping || (m_Desc.flags & NX_CLF_STATIC) != 0)
    {
        // Forces given to a sleeping or static cloth are dropped, so they cannot pile up and burst
        // out later.
        std::fill(m_PendingAcceleration.begin(), m_PendingAcceleration.end(), NxVec3());
        return;
    }
    NxVec3 acceleration = m_ExternalAcceleration;
    if ((m_Desc.flags & NX_CLF_GRAVITY) != 0)
        acceleration = Add(acceleration, gravity);
    const float damping = (m_Desc.flags & NX_CLF_DAMPING) != 0 ? m_Desc.dampingCoefficient : 0.0f;
    // Share of velocity kept: damping 0.5 and a step of 0.02 keep 0.9. The floor at zero stops
    // strong damping from reversing the motion.
    const float keep = std::max(0.0f, 1.0f - damping * elapsedTime * 10.0f);
    m_Predicted.resize(m_Position.size());
    for (size_t i = 0; i < m_Position.size(); ++i)
    {
        m_Velocity[i] = Scale(Add(m_Velocity[i], Scale(Add(acceleration, m_PendingAcceleration[i]), elapsedTime)), keep);
        m_PendingAcceleration[i] = NxVec3();
        m_Predicted[i] = Add(m_Position[i], Scale(m_Velocity[i], elapsedTime));
    }
    const bool bending = (m_Desc.flags & NX_CLF_BENDING) != 0;
    // Pins run after links and collisions and so override them, and the skin limits override the
    // pins. With zero iterations none of these constraints applies.
    for (uint32_t iteration = 0; iteration < m_Desc.solverIterations; ++iteration)
    {
        SolveLinks(m_Stretch, m_Desc.stretchingStiffness);
        if (bending)
            SolveLinks(m_Bending, m_Desc.bendingStiffness);
        if ((m_Desc.flags & NX_CLF_PRESSURE) != 0)
            SolvePressure();
        if ((m_Desc.flags & NX_CLF_SELFCOLLISION) != 0)
            SolveSelfCollision();
        if (world != nullptr && (m_Desc.flags & NX_CLF_DISABLE_COLLISION) == 0)
            Collide(*world, iteration + 1 == m_Desc.solverIterations ? elapsedTime : 0.0f);
        SolvePins(iteration + 1 == m_Desc.solverIterations ? elapsedTime : 0.0f);
        SolveSkinConstraints();
    }
    // Runs before the commit, so copies made by a split are included in the loop below, which
    // covers the grown arrays.
    if ((m_Desc.flags & NX_CLF_TEARABLE) != 0)
        Tear();
    float fastest = 0.0f;
    for (size_t i = 0; i < m_Position.size(); ++i)
    {
        // Velocity comes from the distance really covered, so what the constraints corrected
        // carries over into the next step.
        m_Velocity[i] = Scale(Sub(m_Predicted[i], m_Position[i]), 1.0f / elapsedTime);
        m_Position[i] = m_Predicted[i];
        fastest = std::max(fastest, Length(m_Velocity[i]));
    }
    // One particle at or above the limit keeps the whole cloth awake and refills the counter. A
    // counter of 0.4 with steps of 0.02 needs about 20 slow steps in a row.
    if (fastest < m_Desc.sleepLinearVelocity)
    {
        m_WakeCounter -= elapsedTime;
        if (m_WakeCounter <= 0.0f)
        {
            m_Sleeping = true;
            std::fill(m_Velocity.begin(), m_Velocity.end(), NxVec3());
        }
    }
    else
        m_WakeCounter = m_Desc.wakeUpCounter;
}

void KitCloth::WriteResults()
{
    if (!m_Position.empty())
        WriteClothMeshData(m_Desc.meshData, m_Position, m_Triangles, m_Parent);
}

// Writes a state supplied by the caller into the cloth's output buffers and leaves the simulated
// particles as they are. False means it did not fit.
bool KitCloth::WriteState(const std::vector<NxVec3>& positions, const std::vector<uint32_t>& triangles,
                          const std::vector<uint32_t>& parents)
{
    return WriteClothMeshData(m_Desc.meshData, positions, triangles, parents);
}

/*
 * Chooses which detail levels of each LOD group a camera shows, and how far a cross-fade between
 * two levels has got. Masks, fades and records sit in three parallel arrays under one index, so
 * adding and removing must touch all three alike. Registration turns each level's screen height
 * into a switch distance. ComputeLODMasks then scales the view to the same unit and walks those
 * distances group by group. GetLODFade reads the masks and fades of the last such pass, so its
 * answers are as old as that pass.
 */
#include "Runtime/Camera/LODGroupManager.h"

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LODGroup.h"

#include <cmath>

namespace
{
LODGroupManager* s_LODGroupManager = nullptr;

// Doubles as the "not fading" answer and as the cap on real fades, so GetLODFade never returns
// more than this.
constexpr float kNotFading = 0.999f;

// The only bit of a one-bit mask, the lower of the two bits of a cross-fade mask.
std::uint32_t LowerLODBit(std::uint32_t mask)
{
    // In two's complement ~mask + 1 is -mask, which shares just the lowest set bit with mask: 6
    // (binary 110) gives 2. A mask of 0 gives 0.
    return mask & (~mask + 1u);
}
} // namespace

LODGroupManager* GetLODGroupManager()
{
    return s_LODGroupManager;
}

void SetLODGroupManager(LODGroupManager* manager)
{
    s_LODGroupManager = manager;
}

LODGroupManager::LODGroupManager() : m_LODMasks(1, 0), m_LODFades(1, 0.0f), m_Records(1)
{
}

int LODGroupManager::AddGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    // The mask and fade start at 0, so a new group stays hidden until the next ComputeLODMasks.
    m_LODMasks.push_back(0);
    m_LODFades.push_back(0.0f);
    m_Records.emplace_back();
    const int index = static_cast<int>(m_Records.size()) - 1;
    UpdateGroupRecord(index, group, worldReferencePoint, worldSize);
    return index;
}

void LODGroupManager::RemoveGroup(int index)
{
    // Index 0 is the reserved record and must survive; it and out-of-range indices are ignored.
    if (index <= 0 || static_cast<size_t>(index) >= m_Records.size())
        return;
    const size_t slot = static_cast<size_t>(index);
    const size_t last = m_Records.size() - 1;
    // Filling the hole from the end keeps the arrays dense. With records 0 to 4, removing 2 moves
    // record 4 into slot 2 and tells its group so. Mask and fade move along, so GetLODFade stays
    // right for that group before the next pass.
    if (slot != last)
    {
        m_LODMasks[slot] = m_LODMasks[last];
        m_LODFades[slot] = m_LODFades[last];
        if (m_Records[last].group != nullptr)
            m_Records[last].group->SetGroupIndex(index);
        m_Records[slot] = m_Records[last];
    }
    m_LODMasks.pop_back();
    m_LODFades.pop_back();
    m_Records.pop_back();
}

void LODGroupManager::UpdateGroupRecord(int index, LODGroup& group, const Vector3f& worldReferencePoint,
                                        float worldSize)
{
    LODGroupRecord& record = m_Records[static_cast<size_t>(index)];
    record.group = &group;
    record.worldReferencePoint = worldReferencePoint;
    const std::vector<LOD>& lods = group.GetLODs();
    // Registration drops levels beyond the last slot; stay inside the array regardless.
    const int count = static_cast<int>(lods.size()) < kMaximumLODLevels ? static_cast<int>(lods.size())
                                                                         : kMaximumLODLevels;
    record.lodCount = count;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // A level of height 0.5 on a group of size 2 ends at distance 4; smaller heights reach
        // farther.
        const float distance = worldSize / lods[static_cast<size_t>(i)].screenRelativeHeight;
        record.lodDistances[i] = distance;
        if (distance > largest)
            largest = distance;
    }
    // Kept squared because the perspective test compares squared distances and so needs no root
    // for culled groups.
    record.cullDistanceSquared = largest * largest;
    const float transition = group.GetScreenRelativeTransitionHeight();
    if (transition > 1e-5f && count > 0)
    {
        const float firstHeight = lods[0].screenRelativeHeight;
        // The fade length is measured at the first level and reused for all the others. With size
        // 2, first height 0.5 and transition 0.1 it is 2 / 0.4 - 2 / 0.5 = 1.
        record.fadeDistance = worldSize / (firstHeight - transition) - worldSize / firstHeight;
    }
    else
    {
        record.fadeDistance = 0.0f;
    }
}

void LODGroupManager::UpdateReferencePoint(int index, const Vector3f& worldReferencePoint)
{
    m_Records[static_cast<size_t>(index)].worldReferencePoint = worldReferencePoint;
}

namespace
{
// The level walk both projections share: the first level from firstLevel whose test passes is
// shown, together with the next one during the last fade-distance stretch before the switch.
template <class Within, class Remaining>
void WalkLevels(const LODGroupRecord& record, int firstLevel, std::uint32_t firstMask, Within within,
                Remaining remaining, std::uint32_t& mask, float& fade)
{
    // Shifted once per level passed, so the bit always matches level i. If no test passes, mask
    // and fade keep the caller's zeros and the group is hidden.
    std::uint32_t levelMask = firstMask;
    for (int i = firstLevel; i < record.lodCount; ++i)
    {
        const float distance = record.lodDistances[i];
        if (within(distance))
        {
            const float left = remaining(distance);
            if (record.fadeDistance > left)
            {
                // With a switch at 4, a fade distance of 1 and a viewer at 3.25, left is 0.75:
                // both levels show and the nearer one has fade 0.75. The value falls to 0 as the
                // switch comes closer.
                mask = levelMask | (levelMask << 1);
                fade = left / record.fadeDistance;
            }
            else
            {
                mask = levelMask;
                fade = 1.0f;
            }
            return;
        }
        levelMask <<= 1;
    }
}
} // namespace

void LODGroupManager::SelectLODPerspective(size_t index, const CullingParameters& parameters, float sizeFactor,
                                           std::uint32_t firstMask)
{
    const LODGroupRecord& record = m_Records[index];
    std::uint32_t mask = 0;
    float fade = 0.0f;
    // Scaling the distance by the view factor lets one set of stored distances serve every field
    // of view and bias.
    const float distanceSquared =
        SqrMagnitude(record.worldReferencePoint - parameters.position) * sizeFactor * sizeFactor;
    // Written as a negation so that NaN, as from distance 0 times an infinite factor, enters the
    // walk. There it fails every comparison and the group ends up hidden.
    if (!(distanceSquared > record.cullDistanceSquared))
        WalkLevels(
            record, maximumLODLevel, firstMask, [&](float d) { return distanceSquared < d * d; },
            [&](float d) { return d - std::sqrt(distanceSquared); }, mask, fade);
    m_LODMasks[index] = static_cast<std::uint8_t>(mask);
    m_LODFades[index] = fade;
}

void LODGroupManager::SelectLODOrthographic(size_t index, float sizeFactor, std::uint32_t firstMask)
{
    const LODGroupRecord& record = m_Records[index];
    std::uint32_t mask = 0;
    float fade = 0.0f;
    // Without perspective the distance to the camera plays no part: the scaled view height stands
    // in for it, so groups with equal distances switch together.
    WalkLevels(
        record, maximumLODLevel, firstMask, [&](float d) { return sizeFactor < d; },
        [&](float d) { return d - sizeFactor; }, mask, fade);
    m_LODMasks[index] = static_cast<std::uint8_t>(mask);
    m_LODFades[index] = fade;
}

const std::uint8_t* LODGroupManager::ComputeLODMasks(const CullingParameters& parameters)
{
    // Multiplying by pi / 360 halves the angle and converts it to radians: 60 degrees gives 2 *
    // tan(30 degrees), about 1.155. A bias of 2 halves the factor, so each level lasts to twice
    // the distance.
    float sizeFactor = parameters.isOrthographic
                           ? 2.0f * parameters.orthoSize
                           : 2.0f * std::tan(parameters.fieldOfView * 3.14159265358979f / 360.0f);
    // A bias of 0 gives an infinite factor: every group hidden.
    sizeFactor /= lodBias;
    // Compared rather than shifted: a level of 32 or more must not reach the shift.
    const std::uint32_t firstMask =
        maximumLODLevel >= 0 && maximumLODLevel < kMaximumLODLevels ? (1u << maximumLODLevel) : 0u;
    for (size_t j = 1; j < m_Records.size(); ++j)
    {
        if (parameters.isOrthographic)
            SelectLODOrthographic(j, sizeFactor, firstMask);
        else
            SelectLODPerspective(j, parameters, sizeFactor, firstMask);
    }
    return m_LODMasks.data();
}

float LODGroupManager::GetLODFade(int lodGroupIndex, std::uint32_t lodMask) const
{
    // Index 0 passes this check, but its mask of 0 makes the next test return "not fading".
    if (lodMask == 0 || lodGroupIndex < 0 || static_cast<size_t>(lodGroupIndex) >= m_LODMasks.size())
        return kNotFading;
    const std::uint32_t active = m_LODMasks[static_cast<size_t>(lodGroupIndex)];
    // The caller's mask covers every visible level, so whatever fades out in one level is still
    // shown by the other. This also catches hidden groups and groups showing a single level that
    // the caller belongs to.
    if ((active & lodMask) == active)
        return kNotFading;
    const float groupFade = m_LODFades[static_cast<size_t>(lodGroupIndex)];
    // The two levels get complementary weights. With active mask 6 and fade 0.75, a caller in bit
    // 2 gets 0.75 and one in bit 4 gets 0.25.
    float fade = (lodMask & LowerLODBit(active)) != 0 ? groupFade : 1.0f - groupFade;
    if (fade < 0.0f)
        fade = 0.0f;
    if (fade > kNotFading)
        fade = kNotFading;
    return fade;
}

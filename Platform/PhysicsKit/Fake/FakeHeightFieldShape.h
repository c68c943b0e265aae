/*
 * Registers itself as a user of its height field for as long as it lives, so that the field can
 * announce changes, and derives rough bounds from the field's samples and the descriptor's scales.
 */
#pragma once

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/KitHeightField.h"
#include "Platform/PhysicsKit/NxHeightFieldShapeDesc.h"

#include <algorithm>
#include <cmath>

// The recording kit's height-field shape: keeps its descriptor and holds its field, whose
// changes it counts.
class FakeHeightFieldShape : public FakeShapeOf<NxHeightFieldShape>, public KitHeightFieldUser
{
public:
    FakeHeightFieldShape(NxActor& actor, const NxHeightFieldShapeDesc& desc) : FakeShapeOf(actor, desc), m_Desc(desc)
    {
        Field().AddUser(*this);
    }
    // Must match the AddUser of the constructor, or the field would go on notifying a destroyed
    // shape.
    ~FakeHeightFieldShape() override { Field().RemoveUser(*this); }
    NxShapeType getType() const override { return NX_SHAPE_HEIGHTFIELD; }
    NxHeightFieldShape* isHeightField() override { return this; }
    void HeightFieldChanged() override { ++m_FieldChanges; }

    const NxHeightFieldShapeDesc& GetDesc() const { return m_Desc; }
    int GetFieldChanges() const { return m_FieldChanges; }

protected:
    // Half the grid's extent around the shape's origin: enough for the fake's bounds checks.
    NxVec3 LocalExtents() const override
    {
        const KitHeightField& field = Field();
        int highest = 0;
        for (const NxHeightFieldSample& sample : field.GetSamples())
            highest = std::max(highest, std::abs(static_cast<int>(sample.height)));
        // Scales may be negative, hence fabs. 65 rows span 64 cells, so a row scale of 2 gives 64
        // * 2 * 0.5 = 64. Height is not halved, as it is measured from zero: samples of -300 and
        // 200 at scale 0.01 give 3.
        return NxVec3(std::fabs(m_Desc.rowScale) * static_cast<float>(field.getNbRows() - 1) * 0.5f,
                      std::fabs(m_Desc.heightScale) * static_cast<float>(highest),
                      std::fabs(m_Desc.columnScale) * static_cast<float>(field.getNbColumns() - 1) * 0.5f);
    }

private:
    // Needs a non-null field made by this kit, since the cast is not checked.
    KitHeightField& Field() const { return *static_cast<KitHeightField*>(m_Desc.heightField); }

    NxHeightFieldShapeDesc m_Desc;
    int m_FieldChanges = 0;
};

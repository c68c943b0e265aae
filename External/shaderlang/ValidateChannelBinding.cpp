/*
 * Checks a pair of channel numbers against fixed rules and reports a refused pair to the given
 * errors.
 */
#include "External/shaderlang/ValidateChannelBinding.h"

#include "External/shaderlang/ShaderErrors.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
enum
{
    kSourceVertex = 0,
    kSourceNormal = 1,
    kSourceColor = 2,
    kSourceTexCoord0 = 3,
    kSourceTexCoord1 = 4,
    kSourceTangent = 5,
};

enum
{
    kTargetVertex = 1,
    kTargetColor = 2,
    kTargetNormal = 3,
    kTargetFirstTexCoord = 4,
    kTargetLastTexCoord = 12,
    kTargetFirstAttribute = 13,
    kTargetLastAttribute = 28,
};

bool IsAllowed(int source, int target)
{
    // Tested before the source is looked at, so even a source outside the list, such as 9, passes
    // for targets 13 to 28.
    if (target >= kTargetFirstAttribute && target <= kTargetLastAttribute)
        return true;
    switch (source)
    {
    case kSourceVertex: return target == kTargetVertex;
    case kSourceNormal: return target == kTargetNormal;
    case kSourceColor: return target == kTargetColor;
    case kSourceTexCoord0:
    case kSourceTexCoord1:
    // Texture coordinate targets are 4 to 12, so source 5 to target 7 passes while source 2 to
    // target 7 is refused.
    case kSourceTangent: return target >= kTargetFirstTexCoord && target <= kTargetLastTexCoord;
    default: return false;
    }
}
} // namespace

bool ValidateChannelBinding(int source, int target, ShaderErrors& errors)
{
    if (IsAllowed(source, target))
        return true;
    errors.AddShaderError(FormatString("Invalid channel binding (%d to %d)", source, target), 0, false, false);
    return false;
}

/*
 * Counts nested Begin and Commit calls in two file-wide variables; a Commit with no open Begin
 * changes neither.
 */
#include "Platform/UIKit/CATransaction.h"

namespace
{
int s_Depth = 0;
unsigned s_Commits = 0;
} // namespace

void CATransaction::Begin()
{
    ++s_Depth;
}

void CATransaction::Commit()
{
    if (s_Depth <= 0)
        return;
    --s_Depth;
    ++s_Commits;
}

int CATransaction::GetDepth()
{
    return s_Depth;
}

unsigned CATransaction::GetCommitCount()
{
    return s_Commits;
}

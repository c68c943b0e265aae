#pragma once

// CATransaction brackets around view changes. Nothing is animated on this host, so a bracket
// only counts its nesting; the scope closes what it opened.
class CATransaction
{
public:
    static void Begin();
    static void Commit();
    static int GetDepth();
    // Brackets committed since the process started.
    static unsigned GetCommitCount();
};

class CATransactionScope
{
public:
    CATransactionScope() { CATransaction::Begin(); }
    ~CATransactionScope() { CATransaction::Commit(); }
    CATransactionScope(const CATransactionScope&) = delete;
    CATransactionScope& operator=(const CATransactionScope&) = delete;
};

#pragma once

#include "Runtime/GameCode/DelayedCallManager.h"

class Object;
class WWW;

// Runs callback(owner, userData) on the main thread once the download is done: a repeating delayed
// call of the owner polls it in the after-Update pass, at most once a frame and not before the
// next frame. cleanup(userData) runs when that poll goes away: after the callback, when the poll
// is cancelled, or when the owner is destroyed first. The poll holds a reference on the download.
void CallWhenWWWIsDone(WWW& download, DelayedCallback callback, Object* owner, void* userData,
                       DelayedCallCleanup cleanup);

// The poll's delayed callback; cancelling the owner's calls of it drops the waits.
void PollWWWDone(Object* owner, void* record);

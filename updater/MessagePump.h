#pragma once
// The updater never runs a message loop, yet its window must keep answering: other programs
// (the installer among them) send messages to every top-level window and wait for the
// answer. Every wait of the main thread therefore dispatches what arrives meanwhile.
#include "afx.h"

// Dispatches every message waiting for this thread.
void DispatchPendingMessages();
// Waits up to dwTimeoutMs for hObject while dispatching messages; TRUE when it was set.
BOOL WaitPumping(HANDLE hObject, DWORD dwTimeoutMs);
// A pause of dwMilliseconds that keeps dispatching messages.
void PausePumping(DWORD dwMilliseconds);

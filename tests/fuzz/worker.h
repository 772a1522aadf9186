// The worker side of the fuzzer: runs the images that the fuzzer sends, one engine each, in
// this process, under a watchdog.
#pragma once
#include <windows.h>

#include <string>

#include "protocol.h"

namespace quarnfuzz {

// Serves jobs from `jobs` until kQuit or a broken pipe; the programs run in a scratch
// directory below `sandbox`. With `digests` every run starts alike (an empty sandbox, the
// same random state) and its reply carries the digests of what it left. Returns the process
// exit code.
int RunWorker(HANDLE jobs, HANDLE replies, const Limits& limits, const std::string& sandbox,
              bool digests);

// Puts the display back in the mode it had when this process started: a full-screen program
// in a worker that was killed would leave every later test of the session on a 640 x 480
// desktop.
void RestoreDesktopMode();

// Removes a directory with everything in it.
void RemoveTree(const std::string& dir);

}  // namespace quarnfuzz

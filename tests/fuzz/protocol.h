// What the fuzzer and its worker processes say to each other over a pair of pipes.
//
// The fuzzer sends a job: imageSize, inputSize (two 32-bit words), then the image bytes and
// the bytes of standard input. An imageSize of kQuit ends the worker. The worker answers each
// job with exactly one Reply; a worker that crashes or hangs answers from its exception filter
// or its watchdog and ends itself, and one that dies without a word is a crash too.
#pragma once
#include <cstdint>
#include <string>

namespace quarnfuzz {

constexpr std::uint32_t kQuit = 0xFFFFFFFFu;

enum class Verdict : char {
  kEnded = 'E',      // the run ended by itself (normally or with the fatal box)
  kStopped = 'S',    // the program ran past the time limit and stopped when asked to
  kMemory = 'M',     // the process grew past the memory bound
  kHang = 'H',       // the run did not stop within the grace time after the request
  kCrash = 'C',      // a structured exception (access violation, ...) reached the top
  kException = 'X',  // a C++ exception reached the top, or the program was terminated
  kLost = 'L',       // the worker ended without answering (set by the fuzzer)
};

#pragma pack(push, 1)
struct Reply {
  char verdict = 0;
  std::uint8_t errorCode = 0;   // ErrorCode of the fatal box, 0 for none
  std::uint32_t code = 0;       // exception code (kCrash), process exit code (kLost)
  std::uint32_t offset = 0;     // exception address as an offset into its module
};
#pragma pack(pop)

inline bool IsFailure(Verdict v) { return v != Verdict::kEnded && v != Verdict::kStopped; }

inline const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::kEnded: return "ended";
    case Verdict::kStopped: return "stopped";
    case Verdict::kMemory: return "memory";
    case Verdict::kHang: return "hang";
    case Verdict::kCrash: return "crash";
    case Verdict::kException: return "exception";
    case Verdict::kLost: return "lost";
  }
  return "unknown";
}

// Limits a worker applies to every image.
struct Limits {
  std::uint32_t timeMs = 100;      // then the run is asked to stop
  std::uint32_t graceMs = 3000;    // then a run that has not stopped is a hang
  std::uint32_t memoryMb = 1536;   // commit charge of the worker process
};

}  // namespace quarnfuzz

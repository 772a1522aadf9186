// What the fuzzer and its worker processes say to each other over a pair of pipes.
//
// The fuzzer sends a job: imageSize, inputSize (two 32-bit words), then the image bytes and
// the bytes of standard input. An imageSize of kQuit ends the worker. The worker answers each
// job with exactly one Reply; a worker that crashes or hangs answers from its exception filter
// or its watchdog and ends itself, and one that dies without a word is a crash too.
#pragma once
#include <cstddef>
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
  std::uint8_t errorCode = 0;  // ErrorCode of the fatal box, 0 for none
  std::uint32_t code = 0;      // exception code (kCrash), process exit code (kLost)
  std::uint32_t offset = 0;    // exception address as an offset into its module
  std::uint32_t line = 0;      // source line number of the fatal box, 0 for none
  // What the run left behind, for the digest listing (zero unless the worker makes digests):
  // FNV-1a hashes of standard output, of the files in the sandbox (names and contents) and
  // of the message boxes (caption and text), and the size of standard output.
  std::uint32_t outputSize = 0;
  std::uint64_t output = 0, files = 0, boxes = 0;
};
#pragma pack(pop)

inline bool IsFailure(Verdict v) { return v != Verdict::kEnded && v != Verdict::kStopped; }

inline const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::kEnded:
      return "ended";
    case Verdict::kStopped:
      return "stopped";
    case Verdict::kMemory:
      return "memory";
    case Verdict::kHang:
      return "hang";
    case Verdict::kCrash:
      return "crash";
    case Verdict::kException:
      return "exception";
    case Verdict::kLost:
      return "lost";
  }
  return "unknown";
}

// 64-bit FNV-1a, the same in every build: the digests of a run.
class Digest {
 public:
  void Add(const void* data, std::size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
  }
  void Add(const std::string& text) { Add(text.data(), text.size() + 1); }  // with its end
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

// Limits a worker applies to every image.
struct Limits {
  std::uint32_t timeMs = 100;     // then the run is asked to stop
  std::uint32_t graceMs = 3000;   // then a run that has not stopped is a hang
  std::uint32_t memoryMb = 1536;  // commit charge of the worker process
};

}  // namespace quarnfuzz

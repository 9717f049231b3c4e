// Packing and extracting a work folder of table-like files beside bare compress2 /
// uncompress of the same 64 KiB blocks, and the peak memory of a run by folder size.
#include "container/Archiver.h"
#include "platform/MessageService.h"
#include "tests/support/ScratchRoot.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds table-like folders and runs the archiver on them, in one benchmark for peak memory and
// two for speed. The speed runs time zlib on blocks held in memory and then the archiver on the
// files, so the ratio also carries the archiver's file reading and writing. WorkFolder and
// FolderBlocks keep what they made, and are called ahead of the loops so that their work stays out
// of the figures.
constexpr std::size_t kFileBytes = 2 << 20;

const fs::path& Root() { return testsupport::ScratchRoot("velabench"); }

// One table-like record: ids counting up, a few numbers, padded texts.
void AppendRecord(std::string& out, std::uint32_t i) {
  char rec[128] = {};
  std::uint32_t id = i + 1, parent = i / 40, line = i % 40 + 1;
  std::memcpy(rec, &id, 4);
  std::memcpy(rec + 4, &parent, 4);
  std::memcpy(rec + 8, &line, 4);
  double amount = (i * 7919 % 100000) * 1.25;
  std::memcpy(rec + 16, &amount, 8);
  std::snprintf(rec + 32, 40, "item %u grade %u", i % 997, i % 13);
  std::snprintf(rec + 72, 24, "%u.%02u", i % 5000, i % 100);
  out.append(rec, sizeof rec);
}

// A work folder of mb megabytes in 2 MiB table files, written in small steps.
fs::path WorkFolder(int mb) {
  const fs::path dir = Root() / ("work" + std::to_string(mb));
  // A folder that exists is taken as complete, whatever it holds.
  if (fs::exists(dir)) return dir;
  fs::create_directories(dir);
  std::uint32_t rec = 0;
  // Whole files only, so the size is rounded up: 5 MB makes files 0 to 2, 6 MiB in all, and 50 MB
  // makes 25 files.
  for (std::size_t f = 0; f * kFileBytes < static_cast<std::size_t>(mb) << 20; ++f) {
    std::ofstream out(dir / ("LEVEL" + std::to_string(f) + ".DB"), std::ios::binary);
    std::string chunk;
    for (std::size_t done = 0; done < kFileBytes; done += 128) {
      AppendRecord(chunk, rec++);
      if (chunk.size() >= 65536) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
      }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  return dir;
}

bool Pack(const fs::path& folder, const fs::path& archive) {
  TArchiver a;
  a.SetFileName(archive);
  if (!a.Reset()) a.Open();
  bool ok = a.AddDirectory(folder);
  a.Close();
  return ok;
}

void Extract(const fs::path& archive, const fs::path& dest) {
  TArchiver a;
  a.SetFileName(archive);
  a.SetExtractPath(dest);
  a.SetRestoreAction(raOverwrite);
  a.Open();
  a.ExtractAll();
  a.Close();
}

// packed[i] is raw[i] compressed; bytes counts the raw side only.
struct Blocks {
  std::vector<std::string> raw, packed;
  std::size_t bytes = 0;
};

// The folder's files cut into the archive's blocks, and each block compressed.
const Blocks& FolderBlocks(int mb) {
  static std::map<int, Blocks> cache;
  auto it = cache.find(mb);
  if (it != cache.end()) return it->second;
  // References into a std::map stay valid when other sizes are added, so a caller may keep the
  // result.
  Blocks& b = cache[mb];
  for (auto& e : fs::directory_iterator(WorkFolder(mb))) {
    std::ifstream in(e.path(), std::ios::binary);
    std::string block(65536, '\0');
    // A short last block sets the stream's fail state but still has a count: 100,000 bytes give
    // blocks of 65,536 and 34,464, and the next read ends the loop with 0.
    while (in.read(block.data(), 65536) || in.gcount() > 0) {
      b.raw.emplace_back(block.data(), static_cast<std::size_t>(in.gcount()));
      b.bytes += static_cast<std::size_t>(in.gcount());
    }
  }
  for (const std::string& r : b.raw) {
    std::string out(compressBound(r.size()), '\0');
    uLongf n = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(r.data()), r.size(),
              Z_DEFAULT_COMPRESSION);
    out.resize(n);
    b.packed.push_back(std::move(out));
  }
  return b;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// bytes is the raw size of one round while the seconds are sums over the rounds, hence the product
// with the iterations. A ratio of 1 means equal speed; 2 s bare beside 2.5 s gives 0.8.
void Report(benchmark::State& state, double bareSeconds, double oursSeconds, std::size_t bytes) {
  const double mb = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["bare_MBps"] = mb / bareSeconds;
  state.counters["archiver_MBps"] = mb / oursSeconds;
  state.counters["ratio"] = bareSeconds / oursSeconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// Peak resident memory of a child process that packs and extracts a folder of mb MB.
void BM_PeakMemory(benchmark::State& state) {
  const int mb = static_cast<int>(state.range(0));
  const fs::path folder = WorkFolder(mb);
  long peakKb = 0;
  for (auto _ : state) {
    // ru_maxrss is a peak that never falls within a process, so the run gets a child of its own.
    pid_t pid = fork();
    if (pid == 0) {
      const fs::path arc = Root() / ("mem" + std::to_string(mb) + ".vlq");
      bool ok = Pack(folder, arc);
      Extract(arc, Root() / ("memout" + std::to_string(mb)));
      // _exit skips the exit handlers and the output buffers copied from the parent; exit would
      // flush those a second time.
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("child failed");
    peakKb = usage.ru_maxrss;
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}
// Stands ahead of the speed runs: a child starts with the parent's resident pages, so blocks
// cached by then would count in its peak.
BENCHMARK(BM_PeakMemory)->Arg(5)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PackVsCompress2(benchmark::State& state) {
  const fs::path folder = WorkFolder(50);
  const Blocks& blocks = FolderBlocks(50);
  const fs::path arc = Root() / "pack.vlq";
  std::string out(compressBound(65536), '\0');
  double bare = 0, ours = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const std::string& r : blocks.raw) {
      // Set anew for each block, as compress2 overwrites it with the packed size. out has room for
      // them all, no raw block being larger than 65,536 bytes.
      uLongf n = out.size();
      compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(r.data()), r.size(),
                Z_DEFAULT_COMPRESSION);
      benchmark::DoNotOptimize(n);
    }
    auto t1 = Clock::now();
    if (!Pack(folder, arc)) state.SkipWithError("pack failed");
    auto t2 = Clock::now();
    bare += Seconds(t1 - t0);
    ours += Seconds(t2 - t1);
  }
  Report(state, bare, ours, blocks.bytes);
}
BENCHMARK(BM_PackVsCompress2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ExtractVsUncompress(benchmark::State& state) {
  const fs::path folder = WorkFolder(50);
  const Blocks& blocks = FolderBlocks(50);
  const fs::path arc = Root() / "extract.vlq";
  const fs::path dest = Root() / "extracted";
  if (!Pack(folder, arc)) state.SkipWithError("pack failed");
  // No raw block is larger than this, so each packed one fits when unpacked.
  std::string out(65536, '\0');
  double bare = 0, ours = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const std::string& p : blocks.packed) {
      uLongf n = out.size();
      uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(p.data()), p.size());
      benchmark::DoNotOptimize(n);
    }
    // The system always extracts into a new work folder.
    std::error_code ec;
    fs::remove_all(dest, ec);
    auto t1 = Clock::now();
    Extract(arc, dest);
    auto t2 = Clock::now();
    bare += Seconds(t1 - t0);
    ours += Seconds(t2 - t1);
  }
  // Raw bytes again, so packing and extracting are reported on the same scale.
  Report(state, bare, ours, blocks.bytes);
}
BENCHMARK(BM_ExtractVsUncompress)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

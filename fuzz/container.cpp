// The archive extractor on arbitrary bytes: it may refuse, but never crash, run wild or
// write outside its extraction folder.
#include "container/Archiver.h"
#include "platform/MessageService.h"
#include "tests/support/FuzzFlags.h"
#include "tests/support/ScratchRoot.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path& Root() { return testsupport::FuzzScratchRoot("velafuzz"); }

}  // namespace

VELA_FUZZ_CHEAP_INPUTS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = Root();
  const fs::path archive = root / "in.vlq";
  const fs::path out = root / "box" / "out";
  {
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (TErrorAction action : {eaContinue, eaAbort}) {
    TArchiver a;
    a.SetFileName(archive);
    a.SetExtractPath(out);
    a.SetErrorAction(action);
    a.SetRestoreAction(raOverwrite);
    try {
      a.Open();
      a.ExtractAll();
      a.Close();
    } catch (const std::exception&) {
    }
  }
  // Only the archive and the extraction folder may exist.
  std::error_code ec;
  for (auto& e : fs::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (name != "in.vlq" && name != "box") std::abort();
  }
  if (fs::exists(root / "box")) {
    for (auto& e : fs::directory_iterator(root / "box"))
      if (e.path().filename() != "out") std::abort();
  }
  fs::remove_all(root / "box", ec);
  return 0;
}

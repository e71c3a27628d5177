// Memory that runs out anywhere in a load, a save or a read is "Out of
// memory" (EOutOfMemory), never a std::bad_alloc that the front ends would
// not know. This executable replaces the global operator new with one that
// can be told to fail the n-th allocation from now; each routine is swept
// over n until it gets all it needs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "tests/archive/extract_fixture.h"

namespace {
std::atomic<long> allocationsLeft{-1};  // -1: no failure armed

void* Allocate(std::size_t n) {
  long left = allocationsLeft.load();
  while (left >= 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {  // this one fails; the next ones may succeed again
    allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using lodtest::ExtractTest;
using lodtest::LodBuilder;
using lodtest::Packed;

// Runs `f` with the n-th allocation from now failing, for n = 0, 1, … until
// it succeeds; every failure on the way must be "Out of memory".
// `allocates`: the routine needs memory at all (testing an entry may run in
// what the stack gives it).
void Sweep(const std::function<void()>& f, const char* what = "", bool allocates = true) {
  SCOPED_TRACE(what);
  int outOfMemory = 0;
  for (long n = 0;; ++n) {
    ASSERT_LT(n, 10000) << "never succeeded";
    allocationsLeft = n;
    std::string message;
    try {
      message = lodtest::Failure([&] { f(); });
    } catch (const std::exception& e) {
      allocationsLeft = -1;
      FAIL() << "\"" << e.what() << "\" escaped at allocation " << n;
    }
    allocationsLeft = -1;
    if (message.empty()) break;
    ASSERT_EQ(message, "Out of memory") << "at allocation " << n;
    ++outOfMemory;
  }
  if (allocates) EXPECT_GT(outOfMemory, 0);
}

TEST_F(ExtractTest, MemoryThatRunsOutIsOutOfMemory) {
  const std::string big(600000, 'b');  // more than one output piece
  // The first name is "Привет.txt" in code page 1251.
  Open(LodBuilder().Add("\xCF\xF0\xE8\xE2\xE5\xF2.txt", Packed(big)).Add("raw.bin", std::string(300000, 'r')).Build());
  lod::TLODLoadEvents quiet;
  Sweep([&] {
    lod::LODCat.Release();
    lod::LoadLOD(archive, quiet);
  });
  ASSERT_EQ(lod::LODCat.size(), 2u);
  // Everything the calls take is made before any allocation may fail.
  const lod::TLODCatRec packed = lod::LODCat[0], raw = lod::LODCat[1];
  const std::string folder = out.folder(), chosen = "chosen";
  for (const bool unpack : {true, false}) {
    SCOPED_TRACE(unpack ? "unpacking" : "raw");
    Sweep([&] { lod::SaveLODEntry(packed, folder, archive, unpack); }, "save packed");
    Sweep([&] { lod::SaveLODEntry(raw, folder, archive, unpack); }, "save raw");
    Sweep([&] { lod::TestLODEntry(packed, archive, unpack); }, "test packed", false);
    Sweep([&] {
      const lod::ArchiveReader reader(archive);
      auto entry = lod::PrepareLODEntry(reader, packed, folder, unpack, chosen);
      entry->Commit();
    }, "prepare and commit");
  }
  EXPECT_EQ(lodtest::ReadFile(out / "chosen"), lodtest::ReadFile(archive).substr(packed.Position, packed.Size));
  EXPECT_EQ(lodtest::ReadFile(out / "Привет.txt"), Packed(big));
}

}  // namespace

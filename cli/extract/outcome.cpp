/*
 * Keeps the exception being handled and sorts it by what it lacked.
 */
#include "cli/extract/outcome.h"

#include <new>

#include "archive/errors.h"

namespace zorvik::cli::extraction {

void Outcome::Fail() {
  error = std::current_exception();
  try {
    // Rethrows the current exception so that the handlers below can sort it by type; with none
    // being handled this would terminate the program.
    throw;
  } catch (const lod::EOutOfMemory&) {
    shortage = Shortage::kMemory;
  } catch (const std::bad_alloc&) {
    shortage = Shortage::kMemory;
  } catch (const lod::EInOutError& e) {
    const bool room = e.ErrorCode == lod::kTooManyOpenFiles || e.ErrorCode == lod::kDiskFull;
    shortage = room ? Shortage::kRoom : Shortage::kNone;
  } catch (...) {
    shortage = Shortage::kNone;
  }
}

}  // namespace zorvik::cli::extraction

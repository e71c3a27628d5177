// Our own decoder of zlib streams (the two-byte header, deflate data, the
// Adler-32), built for speed, which takes only what zlib's inflate() takes
// and writes what it writes. It refuses everything zlib refuses, and also
// what zlib takes but is rare enough not to be worth getting exactly right
// here (other headers than a 32 KiB window without dictionary, codes with a
// single codeword, empty distance codes); the caller then asks zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/inflate/inflate_pieces.h"

namespace lod {

class DeflateDecoder {
 public:
  // How much history a match may reach back, and what the output buffer
  // holds besides the piece that goes to the sink.
  static constexpr std::size_t kWindow = 32 * 1024;

  DeflateDecoder();
  ~DeflateDecoder();
  DeflateDecoder(const DeflateDecoder&) = delete;
  DeflateDecoder& operator=(const DeflateDecoder&) = delete;

  // Inflates the stream the source holds from offset 0. True when it was
  // inflated whole, its Adler-32 matched, and every byte went to `sink`.
  // False when it was refused: `sink` then got Emitted() bytes, whole pieces
  // only, which are the stream's first inflated bytes as zlib makes them,
  // and whose Adler-32 is EmittedAdler().
  bool Run(const InflateSource& source, const InflateSink& sink);
  std::uint64_t Emitted() const { return emitted_; }
  std::uint32_t EmittedAdler() const { return adler_; }

  // Makes every decoder run the fast loop and the Adler-32 built for any
  // processor, where it would run ones built for this processor's own
  // instructions (BMI2, AVX2): so that both are tested on any machine.
  static void UsePortableLoop(bool on);

  // The decoder's buffers, free for other use once Run has returned.
  unsigned char* InputBuffer() { return in_.get(); }
  unsigned char* OutputBuffer() { return out_.get() + kWindow; }

 private:
  struct Tables;
  bool Header();
  bool Stored();
  bool Dynamic();
  bool Codes(const std::uint32_t* lit, const std::uint32_t* dist);
  int FastCodes(const std::uint32_t* lit, const std::uint32_t* dist);
  int CarefulSymbol(const std::uint32_t* lit, const std::uint32_t* dist);
  bool Trailer();
  bool Need(unsigned n);
  void Fill(unsigned n);
  bool TopUp();
  void Flush();

  std::unique_ptr<unsigned char[]> in_;
  std::unique_ptr<unsigned char[]> out_;
  std::unique_ptr<Tables> tables_;

  // The run's state.
  const InflateSource* source_ = nullptr;
  const InflateSink* sink_ = nullptr;
  std::uint64_t offset_ = 0;  // of the next byte to ask the source for
  bool sourceDone_ = false;
  const unsigned char* ip_ = nullptr;
  const unsigned char* iend_ = nullptr;
  std::uint64_t bits_ = 0;  // above bitCount_: zeros or the stream's next bits
  unsigned bitCount_ = 0;
  unsigned char* op_ = nullptr;
  unsigned char* history_ = nullptr;  // the oldest byte a match may copy
  std::uint64_t emitted_ = 0;
  std::uint32_t adler_ = 1;
};

// The Adler-32 of `n` bytes continued from `adler` (1 for none yet), with
// AVX2 where the processor has it.
std::uint32_t Adler32(std::uint32_t adler, const unsigned char* p, std::size_t n);
// Makes Adler32 take the code built for any processor (SSE2 where the build
// targets it), so that both are tested on any machine.
void UsePortableAdler32(bool on);

}  // namespace lod

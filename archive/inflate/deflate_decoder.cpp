// The decoder's careful path and its bookkeeping: the stream's header and
// trailer, stored blocks, the reading of a dynamic block's codes, input
// fetched and output handed on a piece at a time. The tables and the fast
// loop live beside it (deflate_tables.cpp, deflate_fast_loop.cpp), the
// Adler-32 in adler32.cpp.
#include "archive/inflate/internal/deflate_decoder.h"

#include <algorithm>
#include <cstring>

#include "archive/inflate/internal/deflate_fast_loop.h"
#include "archive/inflate/internal/deflate_tables.h"

namespace lod {

using namespace deflate;

struct DeflateDecoder::Tables {
  std::uint32_t lit[kLitTableSize];
  std::uint32_t dist[kDistTableSize];
  std::uint32_t codeLengths[kCodeLengthTableSize];
  std::uint32_t fixedLit[kLitTableSize];
  std::uint32_t fixedDist[kDistTableSize];
};

DeflateDecoder::DeflateDecoder()
    : in_(std::make_unique<unsigned char[]>(kInflateInPiece + 2 * kInMargin)),
      out_(std::make_unique<unsigned char[]>(kWindow + kInflateOutPiece + kOutMargin)),
      tables_(std::make_unique<Tables>()) {
  std::uint8_t lengths[288];
  std::fill(lengths, lengths + 144, 8);
  std::fill(lengths + 144, lengths + 256, 9);
  std::fill(lengths + 256, lengths + 280, 7);
  std::fill(lengths + 280, lengths + 288, 8);
  BuildLiteralTable(lengths, 288, tables_->fixedLit);
  std::fill(lengths, lengths + 32, 5);
  BuildDistanceTable(lengths, 32, tables_->fixedDist);
}

DeflateDecoder::~DeflateDecoder() = default;

void DeflateDecoder::UsePortableLoop(bool on) {
  deflate::UsePortableFastLoop(on);
  UsePortableAdler32(on);
}

bool DeflateDecoder::Run(const InflateSource& source, const InflateSink& sink) {
  source_ = &source;
  sink_ = &sink;
  offset_ = 0;
  sourceDone_ = false;
  ip_ = iend_ = in_.get();
  bits_ = 0;
  bitCount_ = 0;
  op_ = history_ = out_.get() + kWindow;
  emitted_ = 0;
  adler_ = 1;

  if (!Header()) return false;
  for (bool last = false; !last;) {
    if (!Need(3)) return false;
    last = (bits_ & 1) != 0;
    const unsigned type = (bits_ >> 1) & 3;
    bits_ >>= 3;
    bitCount_ -= 3;
    bool ok = false;
    switch (type) {
      case 0: ok = Stored(); break;
      case 1: ok = Codes(tables_->fixedLit, tables_->fixedDist); break;
      case 2: ok = Dynamic() && Codes(tables_->lit, tables_->dist); break;
      default: break;
    }
    if (!ok) return false;
  }
  if (!Trailer()) return false;
  unsigned char* const piece = out_.get() + kWindow;
  if (op_ > piece) sink(piece, static_cast<std::size_t>(op_ - piece));
  return true;
}

// Tops the input up to kInMargin bytes where the source has them; true when
// any byte is at hand.
bool DeflateDecoder::TopUp() {
  if (sourceDone_) return ip_ < iend_;
  const std::size_t kept = static_cast<std::size_t>(iend_ - ip_);
  unsigned char* const buffer = in_.get();
  std::memmove(buffer, ip_, kept);
  ip_ = buffer;
  iend_ = buffer + kept;
  while (static_cast<std::size_t>(iend_ - ip_) < kInMargin) {
    const std::size_t room = kInflateInPiece + kInMargin - static_cast<std::size_t>(iend_ - buffer);
    const std::size_t got = std::min(room, (*source_)(offset_, buffer + (iend_ - buffer), room));
    if (got == 0) {
      sourceDone_ = true;
      break;
    }
    offset_ += got;
    iend_ += got;
  }
  return ip_ < iend_;
}

// Makes the bit buffer hold at least n <= 56 bits; false when the stream ends first.
bool DeflateDecoder::Need(unsigned n) {
  while (bitCount_ < n) {
    if (ip_ == iend_ && !TopUp()) return false;
    bits_ |= std::uint64_t{*ip_++} << bitCount_;
    bitCount_ += 8;
  }
  return true;
}

// As Need, but content with fewer bits where the stream ends.
void DeflateDecoder::Fill(unsigned n) {
  while (bitCount_ < n) {
    if (ip_ == iend_ && !TopUp()) return;
    bits_ |= std::uint64_t{*ip_++} << bitCount_;
    bitCount_ += 8;
  }
}

// Hands the full piece on and keeps its last kWindow bytes as history.
void DeflateDecoder::Flush() {
  unsigned char* const piece = out_.get() + kWindow;
  adler_ = Adler32(adler_, piece, kInflateOutPiece);
  (*sink_)(piece, kInflateOutPiece);
  emitted_ += kInflateOutPiece;
  std::memcpy(out_.get(), piece + kInflateOutPiece - kWindow, kWindow);
  op_ = piece;
  history_ = out_.get();
}

bool DeflateDecoder::Header() {
  if (!Need(16)) return false;
  const unsigned cmf = bits_ & 0xFF;
  const unsigned flg = (bits_ >> 8) & 0xFF;
  bits_ >>= 16;
  bitCount_ -= 16;
  // Deflate with a 32 KiB window, a good check and no preset dictionary; zlib
  // judges every other header.
  return cmf == 0x78 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

bool DeflateDecoder::Stored() {
  bits_ >>= bitCount_ & 7;
  bitCount_ &= ~7u;
  if (!Need(32)) return false;
  unsigned len = bits_ & 0xFFFF;
  const unsigned nlen = (bits_ >> 16) & 0xFFFF;
  bits_ >>= 32;
  bitCount_ -= 32;
  if (len != (~nlen & 0xFFFF)) return false;
  unsigned char* const end = out_.get() + kWindow + kInflateOutPiece;
  for (; len > 0 && bitCount_ >= 8; --len) {
    if (op_ == end) Flush();
    *op_++ = static_cast<unsigned char>(bits_);
    bits_ >>= 8;
    bitCount_ -= 8;
  }
  if (len == 0) return true;
  bits_ = 0;  // the bytes it looked ahead at are taken from the input now
  while (len > 0) {
    if (ip_ == iend_ && !TopUp()) return false;
    if (op_ == end) Flush();
    const std::size_t n = std::min({std::size_t{len}, static_cast<std::size_t>(iend_ - ip_),
                                    static_cast<std::size_t>(end - op_)});
    std::memcpy(op_, ip_, n);
    op_ += n;
    ip_ += n;
    len -= static_cast<unsigned>(n);
  }
  return true;
}

bool DeflateDecoder::Dynamic() {
  if (!Need(14)) return false;
  const unsigned nlen = (bits_ & 31) + 257;
  const unsigned ndist = ((bits_ >> 5) & 31) + 1;
  const unsigned ncode = ((bits_ >> 10) & 15) + 4;
  bits_ >>= 14;
  bitCount_ -= 14;
  if (nlen > 286 || ndist > 30) return false;

  std::uint8_t lengths[286 + 30] = {};
  for (unsigned i = 0; i < ncode; ++i) {
    if (!Need(3)) return false;
    lengths[kCodeLengthOrder[i]] = bits_ & 7;
    bits_ >>= 3;
    bitCount_ -= 3;
  }
  if (!BuildCodeLengthTable(lengths, tables_->codeLengths)) return false;

  const unsigned total = nlen + ndist;
  std::fill(lengths, lengths + 19, 0);
  for (unsigned i = 0; i < total;) {
    Fill(kCodeLengthBits);
    const std::uint32_t e = tables_->codeLengths[bits_ & Mask(kCodeLengthBits)];
    const unsigned len = CodeLength(e);
    if (len > bitCount_) return false;
    bits_ >>= len;
    bitCount_ -= len;
    const unsigned sym = Value(e);
    if (sym < 16) {
      lengths[i++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    static constexpr unsigned kExtra[3] = {2, 3, 7};
    static constexpr unsigned kBase[3] = {3, 3, 11};
    const unsigned extra = kExtra[sym - 16];
    if (!Need(extra)) return false;
    const unsigned repeat = kBase[sym - 16] + static_cast<unsigned>(bits_ & Mask(extra));
    bits_ >>= extra;
    bitCount_ -= extra;
    std::uint8_t value = 0;
    if (sym == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
    }
    if (i + repeat > total) return false;
    std::fill(lengths + i, lengths + i + repeat, value);
    i += repeat;
  }
  if (lengths[256] == 0) return false;
  return BuildLiteralTable(lengths, nlen, tables_->lit) &&
         BuildDistanceTable(lengths + nlen, ndist, tables_->dist);
}

bool DeflateDecoder::Codes(const std::uint32_t* lit, const std::uint32_t* dist) {
  for (;;) {
    int r = FastCodes(lit, dist);
    if (r == kMore) {
      if (static_cast<std::size_t>(iend_ - ip_) < kInMargin && !sourceDone_) TopUp();
      r = FastCodes(lit, dist);
      if (r == kMore) r = CarefulSymbol(lit, dist);
    }
    if (r == kBlockEnd) return true;
    if (r == kRefused) return false;
  }
}

// Decodes while the input and the piece have room for any symbol with no
// checks of either; kMore when one of them runs short.
int DeflateDecoder::FastCodes(const std::uint32_t* lit, const std::uint32_t* dist) {
  FastRun run{ip_,
              op_,
              bits_,
              bitCount_,
              iend_ - std::min<std::size_t>(kInMargin, iend_ - in_.get()),
              out_.get() + kWindow + kInflateOutPiece - kOutMargin,
              history_,
              lit,
              dist};
  const int result = FastLoop()(run);
  // Bits it looked ahead at stay in the buffer; the careful path's reads
  // put the same bits there again.
  ip_ = run.ip;
  op_ = run.op;
  bits_ = run.bits;
  bitCount_ = run.count;
  return result;
}

// Decodes one symbol, fetching input and handing full pieces on as needed.
int DeflateDecoder::CarefulSymbol(const std::uint32_t* lit, const std::uint32_t* dist) {
  unsigned char* const end = out_.get() + kWindow + kInflateOutPiece;
  Fill(kMaxCodeLength);
  const std::uint32_t e = Lookup(lit, kLitRootBits, bits_);
  if (IsLiteral(e)) {
    if (Total(e) > bitCount_) return kRefused;
    bits_ >>= Total(e);
    bitCount_ -= Total(e);
    if (op_ == end) Flush();
    *op_++ = LiteralByte(e);
    return kMore;
  }
  if (CodeLength(e) > bitCount_ || CodeLength(e) == 0) return kRefused;
  if (IsInvalid(e)) return kRefused;
  if (EndsBlockOrInvalid(e)) {
    bits_ >>= CodeLength(e);
    bitCount_ -= CodeLength(e);
    return kBlockEnd;
  }
  if (!Need(Total(e))) return kRefused;
  const unsigned len = WithExtra(e, bits_);
  bits_ >>= Total(e);
  bitCount_ -= Total(e);
  Fill(kMaxCodeLength);
  const std::uint32_t d = Lookup(dist, kDistRootBits, bits_);
  if (IsInvalid(d) || CodeLength(d) > bitCount_ || CodeLength(d) == 0) return kRefused;
  if (!Need(Total(d))) return kRefused;
  const unsigned distance = WithExtra(d, bits_);
  bits_ >>= Total(d);
  bitCount_ -= Total(d);
  if (distance > static_cast<std::size_t>(op_ - history_)) return kRefused;
  for (unsigned i = 0; i < len; ++i) {
    if (op_ == end) Flush();
    *op_ = *(op_ - distance);
    ++op_;
  }
  return kMore;
}

bool DeflateDecoder::Trailer() {
  bits_ >>= bitCount_ & 7;
  bitCount_ &= ~7u;
  if (!Need(32)) return false;
  const std::uint32_t b = static_cast<std::uint32_t>(bits_);
  const std::uint32_t stored = (b << 24) | ((b << 8) & 0xFF0000) | ((b >> 8) & 0xFF00) | (b >> 24);
  unsigned char* const piece = out_.get() + kWindow;
  return Adler32(adler_, piece, static_cast<std::size_t>(op_ - piece)) == stored;
}

}  // namespace lod

// Token arrays: one block of tokens per array, shared between equal arrays once compiled.
#include "sheet/SSheetFormula.h"

#include "platform/Sjis.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>

// Keeps expression tokens in reference-counted blocks, so that copying an array only counts one
// more user. The editing methods first call Own, which gives the array a private block when the
// present one is shared or pooled. Share goes the other way: it swaps a finished block for an
// equal one from a pool searched by hash. Texts lie in a list beside the tokens, which hold only a
// TextId into it, so a token can be copied, compared and hashed as plain bytes.
static_assert(std::is_trivially_copyable_v<TExprToken>);

// Header and tokens share one allocation, the tokens right behind the header, so the capacity is
// fixed here and growing means a new block.
TExprArray::TBlock* TExprArray::TBlock::Make(int capacity) {
  void* raw = ::operator new(sizeof(TBlock) + static_cast<std::size_t>(capacity) * sizeof(TExprToken));
  TBlock* b = new (raw) TBlock;
  b->Capacity = capacity;
  std::uninitialized_default_construct_n(b->Tokens(), capacity);
  return b;
}

void TExprArray::TBlock::Free(TBlock* b) {
  // Ends the header and its text list by hand, as placement new requires; the tokens are trivially
  // destructible and need nothing.
  b->~TBlock();
  ::operator delete(b);
}

// The copy starts out unpooled, whatever its source was, and gets its own text list, so the
// TextIds stay valid in it.
TExprArray::TBlock* TExprArray::TBlock::Copy(int capacity) const {
  TBlock* b = Make(std::max(capacity, Count));
  std::copy_n(Tokens(), Count, b->Tokens());
  b->Count = Count;
  if (Texts) b->Texts = std::make_unique<std::vector<std::string>>(*Texts);
  return b;
}

namespace {
const std::vector<std::string>& NoTexts() {
  static const std::vector<std::string> none;
  return none;
}
}  // namespace

// A missing text list equals an empty one. ComputeHash follows the same rule, since neither mixes
// anything in; equal blocks must hash alike or Share would not find them.
bool TExprArray::TBlock::SameAs(const TBlock& o) const {
  const std::vector<std::string>& a = Texts ? *Texts : NoTexts();
  const std::vector<std::string>& b = o.Texts ? *o.Texts : NoTexts();
  return Count == o.Count && a == b &&
         std::memcmp(Tokens(), o.Tokens(), static_cast<std::size_t>(Count) * sizeof(TExprToken)) == 0;
}

// An array without a block equals one whose block holds no tokens.
bool TExprArray::SameTokens(const TExprArray& other) const {
  if (block_ == other.block_) return true;
  if (!block_ || !other.block_) return Count() == other.Count();
  return block_->SameAs(*other.block_);
}

std::size_t TExprArray::TBlock::ComputeHash() const {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(Count);
  const auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDULL;
  };
  // The loop reads a token as exactly two 64-bit words; a token of another size would be hashed in
  // part or read past its end.
  static_assert(sizeof(TExprToken) == 2 * sizeof(std::uint64_t));
  for (int i = 0; i < Count; ++i) {
    std::uint64_t w[2];
    std::memcpy(w, &Tokens()[i], sizeof w);
    mix(w[0]);
    mix(w[1]);
  }
  if (Texts)
    for (const std::string& t : *Texts) mix(std::hash<std::string>()(t));
  return static_cast<std::size_t>(h ^ (h >> 33));
}

namespace {

// The shared blocks by hash. Never destroyed: formulas in static objects may outlive it.
struct TBlockPool {
  std::mutex Lock;
  std::unordered_multimap<std::size_t, void*> Blocks;
};

TBlockPool& Pool() {
  static TBlockPool* pool = new TBlockPool;
  return *pool;
}

std::string CutText(std::string_view s) { return vela::SjisTruncate(s, kTextValueLimit); }

}  // namespace

ETArrayError::ETArrayError(int code)
    : std::runtime_error("TArray error. Code " + std::to_string(code)), code_(code) {}

// Codes used here: -12 for a position outside the array, -13 for an index or text count beyond 16
// bits, -14 for a refused capacity.
void TExprArray::Error(int code) const { throw ETArrayError(code); }

TExprArray::TExprArray(const TExprArray& other) : block_(other.block_) {
  if (block_) block_->Refs.fetch_add(1, std::memory_order_relaxed);
}

TExprArray& TExprArray::operator=(const TExprArray& other) {
  if (this != &other) {
    // The swap hands the old block to the local copy, whose destructor releases it.
    TExprArray copy(other);
    std::swap(block_, copy.block_);
  }
  return *this;
}

TExprArray& TExprArray::operator=(TExprArray&& other) noexcept {
  if (this != &other) {
    TExprArray gone(std::move(*this));
    std::swap(block_, other.block_);
  }
  return *this;
}

// A pooled block is freed under the pool's lock, unless Share found it again meanwhile.
TExprArray::~TExprArray() {
  TBlock* b = block_;
  if (!b || b->Refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (b->Pooled) {
    TBlockPool& pool = Pool();
    const std::lock_guard<std::mutex> lock(pool.Lock);
    if (b->Refs.load(std::memory_order_acquire) != 0) return;
    // Different blocks can share a hash, so the entry to erase is found by its address.
    auto [first, last] = pool.Blocks.equal_range(b->Hash);
    for (auto it = first; it != last; ++it)
      if (it->second == b) {
        pool.Blocks.erase(it);
        break;
      }
  }
  TBlock::Free(b);
}


// Leaves the array as sole user of an unpooled block with room for n tokens. A private block at
// least doubles: the fifth Add to a full block of 4 makes room for 8. A shared or pooled one is
// copied with room for just n, or its count if larger. A pooled block is copied even at one
// reference, because the pool still finds it under its old hash.
void TExprArray::Own(int n) {
  const bool mine = block_ && !block_->Pooled && block_->Refs.load(std::memory_order_acquire) == 1;
  if (mine && block_->Capacity >= n) return;
  TExprArray fresh;
  fresh.block_ = block_ ? block_->Copy(std::max(n, mine ? 2 * block_->Capacity : n)) : TBlock::Make(std::max(n, 4));
  std::swap(block_, fresh.block_);
}

void TExprArray::Share() {
  if (!block_ || block_->Pooled) return;
  const std::size_t hash = block_->ComputeHash();
  // Declared outside the locked scope: if emplace throws, its destructor takes the pool's lock
  // itself, which must be free by then.
  TExprArray shared;
  TBlockPool& pool = Pool();
  {
    const std::lock_guard<std::mutex> lock(pool.Lock);
    auto [first, last] = pool.Blocks.equal_range(hash);
    const auto it = std::find_if(first, last, [this](const auto& e) { return static_cast<TBlock*>(e.second)->SameAs(*block_); });
    if (it != last) {
      shared.block_ = static_cast<TBlock*>(it->second);
      shared.block_->Refs.fetch_add(1, std::memory_order_relaxed);
    } else {
      // The pool's block is made to measure.
      shared.block_ = block_->Copy(block_->Count);
      shared.block_->Hash = hash;
      shared.block_->Pooled = true;
      // The pool's pointer is not counted in Refs, so the last array to let go still frees the
      // block.
      pool.Blocks.emplace(hash, shared.block_);
    }
  }
  std::swap(block_, shared.block_);  // the old block goes with shared
}

TExprToken& TExprArray::At(int i) {
  if (i < 0 || i >= Count()) Error(-12);
  // The caller may write through the returned reference, so the block is made private first. A
  // later call that grows the array can leave the reference dangling.
  Own(Count());
  return block_->Tokens()[i];
}

int TExprArray::Add(const TExprToken& t) {
  Own(Count() + 1);
  block_->Tokens()[block_->Count] = t;
  return block_->Count++;
}

void TExprArray::Put(int i, const TExprToken& t) { At(i) = t; }

void TExprArray::Insert(int i, const TExprToken& t) {
  if (i < 0 || i > Count()) Error(-12);
  Own(Count() + 1);
  TExprToken* tokens = block_->Tokens();
  // Copied from the back, since the ranges overlap; with i equal to Count nothing moves and the
  // token is appended.
  std::copy_backward(tokens + i, tokens + block_->Count, tokens + block_->Count + 1);
  tokens[i] = t;
  ++block_->Count;
}

void TExprArray::Delete(int i) {
  if (i < 0 || i >= Count()) Error(-12);
  Own(Count());
  TExprToken* tokens = block_->Tokens();
  std::copy(tokens + i + 1, tokens + block_->Count, tokens + i);
  // The deleted token's text stays in the list, which keeps the other TextIds right but still
  // counts in SameAs.
  --block_->Count;
}

void TExprArray::Clear() { TExprArray gone(std::move(*this)); }

void TExprArray::SetCapacity(int n) {
  if (n < Count() || static_cast<long long>(n) * ItemSize > 2147483646LL) Error(-14);
  // Never shrinks: a smaller n that still holds the tokens changes nothing.
  if (n > Capacity()) Own(n);
}

void TExprArray::SetIndex(int i, int v) {
  // Checked before At, so a refused value does not cost a shared array its copy.
  if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max()) Error(-13);
  At(i).Index = static_cast<std::int16_t>(v);
}

int TExprArray::AddText(std::string text) {
  // Also creates a block for an array that has none, even with no tokens yet.
  Own(Count());
  if (!block_->Texts) block_->Texts = std::make_unique<std::vector<std::string>>();
  // The highest id given out is 32766, which fits the 16-bit TextId; a negative id means no text.
  if (block_->Texts->size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) Error(-13);
  block_->Texts->push_back(std::move(text));
  return static_cast<int>(block_->Texts->size() - 1);
}

// The text goes into this array's list at once, though the token is not added; its TextId
// therefore has meaning only here.
TExprToken TExprArray::MakeToken(char kind, int index, std::string_view text, bool logical,
                                 long double number) {
  if (index < std::numeric_limits<std::int16_t>::min() || index > std::numeric_limits<std::int16_t>::max()) Error(-13);
  TExprToken t;
  t.Kind = kind;
  t.Index = static_cast<std::int16_t>(index);
  if (kind == 's' || kind == 'p' || kind == 'e') {
    t.TextId = static_cast<std::int16_t>(AddText(CutText(text)));
  } else if (kind == 'l') {
    t.Number = logical ? 1 : 0;
  } else if (kind == 'n' || kind == 'd') {
    t.Number = number;
  }
  return t;
}

int TExprArray::AddFrom(const TExprArray& other, int i) {
  TExprToken t = other.Get(i);
  // The id counts in the other array's list, so the text is added here and the token gets the new
  // id.
  if (t.TextId >= 0) t.TextId = static_cast<std::int16_t>(AddText(std::string(other.TextOf(t))));
  return Add(t);
}

// The view points into the block's list and lasts only while that text is unchanged and in place.
std::string_view TExprArray::TextOf(const TExprToken& t) const {
  if (!block_ || !block_->Texts || t.TextId < 0 || static_cast<std::size_t>(t.TextId) >= block_->Texts->size()) return {};
  return (*block_->Texts)[static_cast<std::size_t>(t.TextId)];
}

void TExprArray::SetText(int i, std::string_view s) {
  TExprToken& t = At(i);
  if (block_->Texts && t.TextId >= 0 && static_cast<std::size_t>(t.TextId) < block_->Texts->size()) {
    (*block_->Texts)[static_cast<std::size_t>(t.TextId)] = CutText(s);
  } else {
    const std::int16_t id = static_cast<std::int16_t>(AddText(CutText(s)));
    block_->Tokens()[i].TextId = id;
  }
}

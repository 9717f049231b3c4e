#pragma once
// A set of the flags of one enum whose values are single bits, so that a call names what it
// asks for instead of passing a row of bools. Each enum adds its own `a | b`:
//   constexpr TFlags<TMyFlag> operator|(TMyFlag a, TMyFlag b) { return TFlags<TMyFlag>(a) | b; }
template <typename E>
class TFlags {
 public:
  constexpr TFlags() = default;
  constexpr TFlags(E flag) : bits_(static_cast<unsigned>(flag)) {}
  // The flag when `on`, else nothing: for a flag that follows a condition.
  constexpr TFlags(E flag, bool on) : bits_(on ? static_cast<unsigned>(flag) : 0u) {}
  constexpr bool Has(E flag) const { return (bits_ & static_cast<unsigned>(flag)) != 0; }
  constexpr TFlags operator|(TFlags other) const { return FromBits(bits_ | other.bits_); }
  friend constexpr bool operator==(TFlags, TFlags) = default;

 private:
  static constexpr TFlags FromBits(unsigned bits) {
    TFlags f;
    f.bits_ = bits;
    return f;
  }
  unsigned bits_ = 0;
};

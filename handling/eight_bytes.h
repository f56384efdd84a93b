// eight_bytes.h - the file's text examined eight bytes at a time.
//
// A handling file is mostly short numbers between runs of spaces and tabs
// whose lengths vary from token to token. Read a byte at a time, every run
// ends in a branch the processor guesses wrong about as often as right;
// these helpers find where a run ends in eight bytes with a few arithmetic
// steps and no branch. Each works on the bytes as one 64-bit word, the
// text's first byte in the lowest bits: callers use them only where
// kEightBytesAtOnce holds and at least eight bytes of text remain.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Little-endian machines only; others read a byte at a time.
inline constexpr bool kEightBytesAtOnce = std::endian::native == std::endian::little;

namespace eight_bytes {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The eight bytes at `p`.
inline std::uint64_t load(const char* p) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// The high bit of every byte of `bytes` that is zero, and nothing else. No
// carry crosses from one byte to the next, so every byte is marked exactly.
inline std::uint64_t zeroBytes(std::uint64_t bytes) {
    constexpr std::uint64_t kLowBits = ~kHighBits;
    return ~(((bytes & kLowBits) + kLowBits) | bytes) & kHighBits;
}

// The high bit of every byte that is a space or a tab.
inline std::uint64_t delimiterBytes(std::uint64_t bytes) {
    return zeroBytes(bytes ^ (kOnes * ' ')) | zeroBytes(bytes ^ (kOnes * '\t'));
}

// The marks of `marks` (high bits only) as eight bits, the first byte's
// lowest: the multiplication moves each byte's mark to its own place in
// the top byte, and no two of the partial products meet there.
inline unsigned gather(std::uint64_t marks) {
    return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080ull) >> 56);
}

// How many bytes come before the first one marked in `marks` (high bits
// only); 8 when none is marked.
inline int bytesBefore(std::uint64_t marks) {
    return std::countr_zero(marks) / 8;
}

// How many bytes at the start are the digits '0' to '9'. A byte below '0'
// borrows in the subtraction and one above '9' reaches the high bit in the
// addition (or, from 0xBA up, already has it after the subtraction); both
// may disturb the bytes after it, never those before, so the first byte
// marked is the first that is not a digit.
inline int leadingDigits(std::uint64_t bytes) {
    return bytesBefore(((bytes + kOnes * (0x7F - '9')) | (bytes - kOnes * '0')) & kHighBits);
}

// The value of the first `count` (0 to 8) bytes of `bytes`, all digits, the
// first the most significant.
inline std::uint32_t digitsValue(std::uint64_t bytes, int count) {
    std::uint64_t value = bytes - kOnes * '0';
    // Moves the digits to the top; the bytes shifted in are leading zeros.
    // What the subtraction left in the bytes after the digits is shifted out.
    value = count == 0 ? 0 : value << (64 - 8 * count);
    // Each byte becomes ten times itself plus the next: the even bytes hold
    // the four two-digit numbers.
    value = value * 10 + (value >> 8);
    // The pairs of bytes 0 and 4, and 2 and 6, times 10^6 and 10^2, and 10^4
    // and 1, summed in the upper half.
    constexpr std::uint64_t kPairs = 0x000000FF000000FFull;
    constexpr std::uint64_t kFirstAndThird = 100 + (1000000ull << 32);
    constexpr std::uint64_t kSecondAndFourth = 1 + (10000ull << 32);
    value = ((value & kPairs) * kFirstAndThird + ((value >> 16) & kPairs) * kSecondAndFourth) >> 32;
    return static_cast<std::uint32_t>(value);
}

}  // namespace eight_bytes

// Reads unsigned numbers of 32 bits, with size suffixes where the caller wants them.
#pragma once

#include <cstdint>

// The first two problems are bits, and may come together.
enum parse_result : int {
    PARSE_OK = 0,
    PARSE_OVERFLOW = 1,   // The value is the largest there is.
    PARSE_BAD_SUFFIX = 2, // The value is that of the text before it.
    PARSE_OVERFLOW_AND_BAD_SUFFIX = 3,
    PARSE_INVALID = 4, // No number, or a negative one. Nothing is stored.
};

// Reads as `strtoul` does, in a base from 0 to 36. `end`, unless null, learns where it stopped.
//
// `suffixes` lists the letters that may follow the number, or stand alone for one of their unit:
// c (1), w (2), b (512), B (1024), and k K, m M, g G, t T, P, E, Z, Y (powers of 1024). A '0' among
// them also allows "iB" after the letter, and "B" or "D" for powers of 1000. With "" nothing may
// follow the number; with null, what follows is not looked at.
[[nodiscard]] parse_result xstrtoul(const char* text, const char** end, int strtol_base,
                                    uint32_t& value, const char* suffixes);

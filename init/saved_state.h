// The state that one image of process 1 hands to the next: a signature, then lines of a
// three-character key and its value. The two images may be of different releases, so the format
// is fixed, and a line with an unknown key is skipped.
#pragma once

#include <cstdio>
#include <string_view>

constexpr int STATE_DESCRIPTOR = 11;
constexpr std::string_view state_signature = "12567362";

// Writes everything that follows the signature.
void write_saved_state(FILE* stream);

// Whether the signature is waiting on STATE_DESCRIPTOR. Consumes what it looks at; never blocks.
[[nodiscard]] bool take_state_signature();

// Reads the rest into the variables and entry_list. Returns 0, or -1 for a damaged stream, of
// which the values and the whole entries before the damage are kept.
int load_saved_state();

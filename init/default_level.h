// The level to enter after system initialisation, and after single user.
#pragma once

// A digit or 'S': the highest level of the first initdefault entry, or else the answer of the
// operator, for which this waits. With no console to ask on, it is 'S'.
[[nodiscard]] char choose_default_level();

// What the process has learnt about a call that the kernel may lack. The call is tried on first
// use; once it is known to be missing, its fall-back is taken at once.
#pragma once

enum kernel_feature { FEATURE_MISSING = -1, FEATURE_UNTRIED = 0, FEATURE_AVAILABLE = 1 };

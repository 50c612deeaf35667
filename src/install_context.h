// Gives an installed file the SELinux context that the system's configuration names for its path.
#pragma once

// Only for a kernel with SELinux. A path without a context is left as it is, and a failure to set
// one is no more than a warning.
void label_as_configured(const char* dest);

// The name of the locale's character set.
#pragma once

// The system's name for it, mapped through the file "charset.alias" in $CHARSETALIASDIR or else in
// /usr/lib. That file is optional and is read once. The result is never null and never empty.
[[nodiscard]] const char* locale_charset_name();

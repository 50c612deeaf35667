// The kinds of backup, how the user chooses one, and the name under which a file is backed up.
#pragma once

#include "lib/keyword.h"

enum backup_kind : int {
    disabled_backups,
    suffix_backups,   // Such as f~, which replaces the backup before it.
    adaptive_backups, // Numbered where the file has a numbered backup, otherwise by suffix.
    numbered_backups, // Such as f.~N~, with N one above the highest in the directory.
};

// The suffix of suffix_backups. It starts as "~", and must be neither empty nor hold a slash.
extern const char* backup_suffix_text;

// Runs after a bad keyword has been reported. Until a program sets its own, it exits with
// failure_status.
extern keyword_die_function keyword_die_hook;

// The kind that `keyword` names or abbreviates. A bad one is reported as an argument for `context`
// and ends the program through keyword_die_hook.
[[nodiscard]] backup_kind backup_type_lookup(const char* context, const char* keyword);

// The same, but a null or empty keyword means adaptive_backups.
[[nodiscard]] backup_kind backup_type_of(const char* context, const char* keyword);

// The same, but a null or empty argument leaves the choice to VERSION_CONTROL first.
[[nodiscard]] backup_kind backup_type_from_option(const char* context, const char* argument);

// The name to which `file` may be renamed as its backup, in new memory that the caller frees. A
// name too long for its directory is cut and ends in "~". `kind` must not be disabled_backups.
//
// Null with errno when there is no safe name. EEXIST: a numbered backup would replace an earlier
// one, because the directory cannot be listed or the number was cut off; or the cut name is the
// file's own. Any other error kept us from finding that out.
[[nodiscard]] char* backup_name_for(const char* file, backup_kind kind);

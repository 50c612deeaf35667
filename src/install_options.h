// install's command line, and the settings of the run that it yields. The settings are final once
// src/install_checks.h has passed the command line.
#pragma once

#include <span>

#include <sys/types.h>

#include "src/copy.h"

constexpr mode_t DEFAULT_INSTALL_MODE = 0755;

extern mode_t file_mode;
extern mode_t directory_mode;      // Of the directories that -d names, not of their ancestors.
extern mode_t directory_mode_bits; // The bits of it that are imposed on an existing directory.
extern uid_t target_uid;           // Or UNCHANGED_UID.
extern gid_t target_gid;           // Or UNCHANGED_GID.

extern bool dirs_only;
extern bool compare_first;
extern bool strip_requested;
extern const char* strip_command;

extern bool selinux_on;            // The caller of read_command_line finds this out first.
extern bool use_matchpath_context; // No option has said how the files are to be labelled.

// What only the checks and the choice of the operand form need. An absent argument is null.
struct command_line {
    std::span<char*> operands;
    const char* target_dir;
    bool no_target_dir;
    bool make_leading;

    bool backups_wanted;
    const char* version_control_arg;
    const char* backup_suffix_arg;

    const char* mode_arg;
    const char* owner_arg;
    const char* group_arg;
    const char* context_arg;
    bool strip_program_given;

    copy_options copy;
};

// The result points into `argv`. Ends the program after --help, --version or a bad option.
[[nodiscard]] command_line read_command_line(int argc, char** argv);

/*
 * Checks the parsed command line step by step and turns its text arguments into settings. Results
 * go partly into the command_line itself (target_dir, operands, the copy options) and partly into
 * the shared settings of the install program, such as file_mode, target_uid and
 * backup_suffix_text. The order of the steps matters: the operands are counted before the last one
 * is examined, and the mode is worked out before the compare option is judged by it. Faults end
 * the program on the spot, so a later step can rely on what the earlier ones have let through.
 */
#include "src/install_checks.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <error.h>
#include <grp.h>
#include <libintl.h>
#include <pwd.h>
#include <selinux/selinux.h>
#include <sys/stat.h>

#include "lib/backup-name.h"
#include "lib/file-name.h"
#include "lib/file-status.h"
#include "lib/format.h"
#include "lib/guards.h"
#include "lib/mode-string.h"
#include "lib/parse-number.h"
#include "lib/quote.h"
#include "src/install_compare.h"
#include "src/install_help.h"

namespace {

// The message is reported with status 0, which does not exit, so that the usage hint can follow
// it; print_help_and_exit then ends the program.
[[noreturn, gnu::format(printf, 1, 2)]] void die_of_usage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_formatted(0, 0, format, arguments);
    va_end(arguments);
    print_help_and_exit(EXIT_FAILURE);
}

// Takes its reason from errno, so nothing that may change errno can come between the failed stat
// and this call.
void die_of_inaccessible_target(const char* target) {
    error(EXIT_FAILURE, errno, gettext("failed to access %s"), quote_msg(target));
}

// An error number of 0 leaves the system's reason out of the message.
void die_of_non_directory_target(const char* target, int error_number) {
    error(EXIT_FAILURE, error_number, gettext("target %s is not a directory"), quote_msg(target));
}

void check_directory_form(const command_line& command) {
    if (dirs_only && strip_requested) {
        error(EXIT_FAILURE, 0,
              gettext("the strip option may not be used when installing a directory"));
    }
    if (dirs_only && command.target_dir != nullptr) {
        error(EXIT_FAILURE, 0, gettext("target directory not allowed when installing a directory"));
    }
}

void check_target_option(const command_line& command) {
    const char* const target = command.target_dir;
    if (target == nullptr) {
        return;
    }
    // Using stat rather than lstat lets a symbolic link to a directory serve as the target.
    struct stat status {};
    if (stat(target, &status) != 0) {
        // -D can make a missing directory, but an empty name would stand for the working one.
        if (!command.make_leading || target[0] == '\0') {
            die_of_inaccessible_target(target);
        }
    } else if (!S_ISDIR(status.st_mode)) {
        die_of_non_directory_target(target, 0);
    }
}

// An unusable suffix, such as an empty one or "a/b", is passed over without a message, and
// backup_suffix_text keeps the value it had. The suffix is stored even when no backups are wanted.
void choose_backups(command_line& command) {
    // With any other suffix, the backup would not be a new name beside the file.
    const char* const suffix = command.backup_suffix_arg;
    if (suffix != nullptr && suffix[0] != '\0' && strchr(suffix, '/') == nullptr) {
        backup_suffix_text = suffix;
    }
    if (command.backups_wanted) {
        command.copy.backup_type =
            backup_type_from_option(gettext("backup type"), command.version_control_arg);
    }
}

void choose_creation_context(const command_line& command) {
    const char* const context = command.context_arg;
    if (command.copy.keep_context && (command.copy.set_default_context || context != nullptr)) {
        error(EXIT_FAILURE, 0, gettext("cannot set target context and preserve it"));
    }
    // This sets state of the process, not of one file: what is created from here on gets this
    // context, unless it is changed again.
    if (context != nullptr && setfscreatecon(context) < 0) {
        error(EXIT_FAILURE, errno, gettext("failed to set default file creation context to %s"),
              quote_msg(context));
    }
}

// With -d the operands are all directories to create, and with -t the destination is already
// known.
bool last_operand_is_destination(const command_line& command) {
    return !dirs_only && command.target_dir == nullptr;
}

void check_operand_count(const command_line& command) {
    const auto operands = command.operands;
    if (operands.empty()) {
        die_of_usage(gettext("missing file operand"));
    }
    // This also guarantees find_target_among_operands at least two operands whenever the last one
    // is the destination.
    if (operands.size() == 1 && last_operand_is_destination(command)) {
        die_of_usage(gettext("missing destination file operand after %s"), quote_msg(operands[0]));
    }
    if (command.no_target_dir && command.target_dir != nullptr) {
        error(EXIT_FAILURE, 0,
              gettext("cannot combine --target-directory (-t) and --no-target-directory (-T)"));
    }
    // For "-T a b c" the operand reported is c, the first one beyond source and destination.
    if (command.no_target_dir && operands.size() > 2) {
        die_of_usage(gettext("extra operand %s"), quote_msg(operands[2]));
    }
}

bool looks_like_directory(const char* name) {
    const std::string_view last = last_component_of(name);
    return last.empty() || last.ends_with('/');
}

// An existing directory becomes target_dir and leaves the operands, so "a b dir" ends as two
// sources. A last operand that is a file or does not exist is accepted only as the new name of a
// single source: "a new" passes, while "a b new" is refused.
void find_target_among_operands(command_line& command) {
    if (command.no_target_dir || !last_operand_is_destination(command)) {
        return;
    }
    const char* const last = command.operands.back();
    struct stat status {};
    // ENOENT is tolerated below because the destination of a single copy need not exist yet.
    const int stat_error = stat(last, &status) == 0 ? 0 : errno;
    if (stat_error != 0 && stat_error != ENOENT) {
        die_of_inaccessible_target(last);
    } else if (stat_error == 0 && S_ISDIR(status.st_mode)) {
        command.target_dir = last;
        command.operands = command.operands.first(command.operands.size() - 1);
    } else if (looks_like_directory(last)) {
        die_of_non_directory_target(last, stat_error);
    } else if (command.operands.size() > 2) {
        die_of_non_directory_target(last, 0);
    }
}

void choose_modes(const command_line& command) {
    if (command.mode_arg == nullptr) {
        return;
    }
    const unique_malloc<mode_edit> edits{mode_parse(command.mode_arg)};
    if (!edits) {
        error(EXIT_FAILURE, 0, gettext("invalid mode %s"), quote_msg(command.mode_arg));
    }
    // The edits are applied once for files and once for directories, since the same text may give
    // the two different modes. Without a mode argument, neither setting is touched.
    file_mode = mode_apply(0, false, 0, edits.get(), nullptr);
    directory_mode = mode_apply(0, true, 0, edits.get(), &directory_mode_bits);
}

void check_strip_options(const command_line& command) {
    if (command.strip_program_given && !strip_requested) {
        error(0, 0,
              gettext("WARNING: ignoring --strip-program option as -s option was not specified"));
    }
}

// Must run after choose_modes, because it tests the final file_mode.
void check_compare_option(const command_line& command) {
    if (!compare_first) {
        return;
    }
    // needs_copy does not compare times, so a destination that it leaves alone would keep its old
    // ones.
    if (command.copy.keep_times) {
        die_of_usage(
            gettext("options --compare (-C) and --preserve-timestamps are mutually exclusive"));
    }
    if (strip_requested) {
        die_of_usage(gettext("options --compare (-C) and --strip are mutually exclusive"));
    }
    // Only a warning: compare_first stays set, but needs_copy makes the same test and asks for a
    // copy each time. A mode of 4755 leads here.
    if (has_special_bits(file_mode)) {
        error(0, 0,
              gettext("the --compare (-C) option is ignored when you specify a mode with "
                      "non-permission bits"));
    }
}

// Nothing may follow the number: a mistyped name such as "0day" must not turn into root. Nor may it
// be the number that the kernel takes for "unchanged", which would leave the file with root.
bool parse_id(const char* text, uint32_t& id, uint32_t unchanged) {
    return xstrtoul(text, nullptr, 0, id, "") == PARSE_OK && id != unchanged;
}

// The name is looked up before it is tried as a number, so a user who is called "1000" wins over
// the user id 1000. Without a name, target_uid stays as it is.
void choose_owner(const char* name) {
    if (name == nullptr) {
        return;
    }
    if (const passwd* const user = getpwnam(name)) {
        target_uid = user->pw_uid;
    } else if (!parse_id(name, target_uid, UNCHANGED_UID)) {
        error(EXIT_FAILURE, 0, gettext("invalid user %s"), quote_msg(name));
    }
    endpwent();
}

// Follows the same order as choose_owner: a group of that name first, then a numeric id.
void choose_group(const char* name) {
    if (name == nullptr) {
        return;
    }
    if (const group* const entry = getgrnam(name)) {
        target_gid = entry->gr_gid;
    } else if (!parse_id(name, target_gid, UNCHANGED_GID)) {
        error(EXIT_FAILURE, 0, gettext("invalid group %s"), quote_msg(name));
    }
    endgrent();
}

} // namespace

void check_command_line(command_line& command) {
    check_directory_form(command);
    check_target_option(command);
    choose_backups(command);
    choose_creation_context(command);
    check_operand_count(command);
    find_target_among_operands(command);
    choose_modes(command);
    check_strip_options(command);
    check_compare_option(command);
    choose_owner(command.owner_arg);
    choose_group(command.group_arg);
}

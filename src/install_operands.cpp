/*
 * Carries out a command line that has already been checked and turns the outcome into an exit
 * status. Directory operands go one by one to install_dir_operand, while files pass through
 * install_as, once per source for a target directory or once for a source and its new name. When
 * leading directories are wanted, install_as makes them first, and a failure there skips the copy.
 * A failed source does not stop the ones after it.
 */
#include "src/install_operands.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <error.h>
#include <libintl.h>
#include <sys/stat.h>

#include "lib/file-name.h"
#include "lib/format.h"
#include "lib/guards.h"
#include "lib/make-directory.h"
#include "lib/program-name.h"
#include "lib/quote.h"
#include "lib/savewd.h"
#include "src/copy_sets.h"
#include "src/install_file.h"

namespace {

// Not 0 once -D has failed to get back to the directory in which relative names are meant.
int lost_directory_error = 0;

int exit_status_for(bool succeeded) {
    return succeeded ? EXIT_SUCCESS : EXIT_FAILURE;
}

[[gnu::format(printf, 2, 3)]] void print_program_message(FILE* stream, const char* format, ...) {
    fputs(command_name, stream);
    fputs(": ", stream);
    va_list arguments;
    va_start(arguments, format);
    stream_vprintf(stream, format, arguments);
    va_end(arguments);
    fputc('\n', stream);
}

void announce_dir_print(const char* name) {
    print_program_message(stdout, gettext("creating directory %s"), quote_msg(name));
}

// The callbacks get the copy options as an untyped pointer, so whoever fills in that argument must
// pass a copy_options.
void announce_dir(const char* name, void* options) {
    if (static_cast<const copy_options*>(options)->verbose) {
        announce_dir_print(name);
    }
}

// The umask was set to 0 at start-up, so no mask takes bits away from 0755 here.
int make_ancestor_dir(const char* name, const char* component, void* options) {
    if (mkdir(component, DEFAULT_INSTALL_MODE) != 0) {
        return -1;
    }
    announce_dir(name, options);
    return ANCESTOR_MADE;
}

int install_dir_operand(char* dir, savewd& wd, void* options) {
    const dir_request request{
        .attributes = {directory_mode, directory_mode_bits, target_uid, target_gid},
        .make_ancestor = make_ancestor_dir,
        .announce = announce_dir,
        .argument = options,
        .preserve_existing = false,
    };
    return exit_status_for(make_dir_with_parents(dir, wd, request));
}

bool report_no_leading_dirs(const char* dest, int error_number) {
    error(0, error_number, gettext("cannot create directory %s"), dest);
    return false;
}

// Goes back to the working directory even after absolute names, for the sake of later operands.
bool make_leading_dirs(bool source_is_absolute, char* dest, copy_options& options) {
    // Only two absolute names still mean the same once the working directory is lost: "/a/x" to
    // "/b/x" can go on, "x" to "/b/x" cannot.
    const bool all_absolute = source_is_absolute && dest[0] == '/';
    if (lost_directory_error != 0 && !all_absolute) {
        return report_no_leading_dirs(dest, lost_directory_error);
    }
    savewd wd;
    // The report always yields false, so `made` ends up false exactly when making the directories
    // failed. errno is read before anything else can change it.
    const bool made = make_ancestor_dirs(dest, wd, make_ancestor_dir, &options) != -1 ||
                      report_no_leading_dirs(dest, errno);
    const int restored = savewd_restore(wd, exit_status_for(made));
    // The error is kept before savewd_finish runs, which might change errno. It also stops later
    // operands that have a relative name.
    if (restored < 0) {
        lost_directory_error = errno;
    }
    savewd_finish(wd);
    if (!made || restored > 0) {
        return false;
    }
    return restored == 0 || all_absolute || report_no_leading_dirs(dest, lost_directory_error);
}

bool install_as(const char* source, char* dest, command_line& command) {
    if (command.make_leading && !make_leading_dirs(source[0] == '/', dest, command.copy)) {
        return false;
    }
    return install_one_file(source, dest, command.copy);
}

// Source "a/x" with target directory "d" goes to "d/x". One failure makes the result false, but
// the loop still tries the rest.
bool install_into_target_dir(command_line& command) {
    created_set_init(command.copy);
    bool all_installed = true;
    for (const char* const source : command.operands) {
        const unique_malloc<char> dest{
            path_join_or_die(command.target_dir, last_component_of(source))};
        if (!install_as(source, dest.get(), command)) {
            all_installed = false;
        }
    }
    return all_installed;
}

} // namespace

int install_operands(command_line& command) {
    const auto operands = command.operands;
    if (dirs_only) {
        return savewd_for_each_operand(operands.size(), operands.data(), install_dir_operand,
                                       &command.copy);
    }
    inode_map_init();
    if (command.target_dir != nullptr) {
        return exit_status_for(install_into_target_dir(command));
    }
    // Without a target directory exactly these two operands are used, so the checks must have made
    // sure that both exist.
    return exit_status_for(install_as(operands[0], operands[1], command));
}

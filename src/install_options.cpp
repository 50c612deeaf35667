/*
 * Turns the argument vector into a command_line and the global settings of the run.
 * read_command_line starts from the defaults and the environment, then passes each option that
 * getopt_long finds to take_option, which sets a global or a field. Modes, owners, groups and
 * contexts are only stored as text here, for the later checks to interpret. selinux_on must be set
 * beforehand, because the context options take effect only when it is true.
 */
#include "src/install_options.h"

#include <array>
#include <climits>
#include <csignal>
#include <cstdlib>

#include <error.h>
#include <getopt.h>
#include <libintl.h>
#include <sys/stat.h>

#include "lib/file-status.h"
#include "src/install_help.h"

mode_t file_mode = DEFAULT_INSTALL_MODE;
mode_t directory_mode = DEFAULT_INSTALL_MODE;
mode_t directory_mode_bits = ALLPERMS;
uid_t target_uid = UNCHANGED_UID;
gid_t target_gid = UNCHANGED_GID;

bool dirs_only = false;
bool compare_first = false;
bool strip_requested = false;
const char* strip_command = "strip";

bool selinux_on = false;
bool use_matchpath_context = true;

namespace {

// The codes start at 256, above every value of an unsigned char, so none can be mistaken for a
// short option's letter.
enum long_only_option : int {
    OPTION_PRESERVE_CONTEXT = UCHAR_MAX + 1,
    OPTION_STRIP_PROGRAM,
    OPTION_HELP,
    OPTION_VERSION,
};

// A colon marks a required argument. -b and -Z have none, so only their long forms, --backup and
// --context, can carry a value.
constexpr const char* SHORT_OPTIONS = "bcCsDdg:m:o:pt:TvS:Z";

// getopt_long finds the end of the table by the empty last entry, so new options go before it.
constexpr auto LONG_OPTIONS = std::to_array<option>({
    {"backup", optional_argument, nullptr, 'b'},
    {"compare", no_argument, nullptr, 'C'},
    {"context", optional_argument, nullptr, 'Z'},
    {"directory", no_argument, nullptr, 'd'},
    {"group", required_argument, nullptr, 'g'},
    {"mode", required_argument, nullptr, 'm'},
    {"no-target-directory", no_argument, nullptr, 'T'},
    {"owner", required_argument, nullptr, 'o'},
    {"preserve-timestamps", no_argument, nullptr, 'p'},
    {"preserve-context", no_argument, nullptr, OPTION_PRESERVE_CONTEXT},
    {"strip", no_argument, nullptr, 's'},
    {"strip-program", required_argument, nullptr, OPTION_STRIP_PROGRAM},
    {"suffix", required_argument, nullptr, 'S'},
    {"target-directory", required_argument, nullptr, 't'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {},
});

// Every source becomes a new regular file, which stays private until it has its owner.
copy_options initial_copy_options() {
    copy_options options;
    // Clearing comes first, so that it cannot undo the choices below.
    copy_options_clear(options);
    options.deref_policy = DEREF_ALL;
    options.prompt_policy = PROMPT_UNSET;
    options.sparse_mode = SPARSE_AUTO;
    options.specials_as_regular = true;
    options.unlink_before_open = true;
    options.copy_data = true;
    options.use_create_mode = true;
    // This is 0600. With the umask at 0, nothing else would narrow the mode.
    options.create_mode = S_IRUSR | S_IWUSR;
    return options;
}

// A missing argument leaves an earlier one alone: after "--backup=numbered -b" the argument is
// still "numbered".
void take_backup(command_line& command, const char* control) {
    command.backups_wanted = true;
    if (control != nullptr) {
        command.version_control_arg = control;
    }
}

// Without SELinux a plain -Z is dropped silently, and only an explicit context earns a warning.
// With SELinux the two forms set different fields, so giving both leaves both set.
void take_context(command_line& command, const char* context) {
    if (!selinux_on) {
        if (context != nullptr) {
            error(0, 0,
                  gettext("warning: ignoring --context; it requires an SELinux-enabled kernel"));
        }
        return;
    }
    use_matchpath_context = false;
    if (context != nullptr) {
        command.context_arg = context;
    } else {
        command.copy.set_default_context = true;
    }
}

void take_preserve_context(command_line& command) {
    if (!selinux_on) {
        error(0, 0,
              gettext("WARNING: ignoring --preserve-context; this kernel is not SELinux-enabled"));
        return;
    }
    use_matchpath_context = false;
    command.copy.keep_context = true;
}

// A second -t ends the program even if it names the same directory, unlike options such as -m,
// where the last one wins.
void take_target_directory(command_line& command, const char* directory) {
    if (command.target_dir != nullptr) {
        error(EXIT_FAILURE, 0, gettext("multiple target directories specified"));
    }
    command.target_dir = directory;
}

void take_option(command_line& command, int code, const char* argument) {
    switch (code) {
    case 'b':
        take_backup(command, argument);
        break;
    // Accepted, but changes nothing.
    case 'c':
        break;
    case 'C':
        compare_first = true;
        break;
    case 'd':
        dirs_only = true;
        break;
    case 'D':
        command.make_leading = true;
        break;
    case 'g':
        command.group_arg = argument;
        break;
    case 'm':
        command.mode_arg = argument;
        break;
    case 'o':
        command.owner_arg = argument;
        break;
    case 'p':
        command.copy.keep_times = true;
        break;
    case 's':
        strip_requested = true;
        // Were it left ignored, the kernel would discard the strip program's exit status.
        signal(SIGCHLD, SIG_DFL);
        break;
    // Naming a suffix also asks for backups, without any need for -b.
    case 'S':
        command.backups_wanted = true;
        command.backup_suffix_arg = argument;
        break;
    case 't':
        take_target_directory(command, argument);
        break;
    case 'T':
        command.no_target_dir = true;
        break;
    case 'v':
        command.copy.verbose = true;
        break;
    case 'Z':
        take_context(command, argument);
        break;
    case OPTION_PRESERVE_CONTEXT:
        take_preserve_context(command);
        break;
    case OPTION_STRIP_PROGRAM:
        strip_command = argument;
        // strip_command has a default, so its value alone cannot show whether the option was
        // given.
        command.strip_program_given = true;
        break;
    // Neither this case nor the next needs a break, since the functions they call do not return.
    case OPTION_HELP:
        print_help_and_exit(EXIT_SUCCESS);
    case OPTION_VERSION:
        print_version_and_exit();
    // getopt_long returns '?' for a bad option after printing its own message, so only the hint is
    // added here.
    default:
        print_help_and_exit(EXIT_FAILURE);
    }
}

} // namespace

// The suffix from the environment is put in first, so that a later -S replaces it. Fields not
// named in the initializer start as null or false.
command_line read_command_line(int argc, char** argv) {
    command_line command{
        .backup_suffix_arg = getenv("SIMPLE_BACKUP_SUFFIX"),
        .copy = initial_copy_options(),
    };
    int code = 0;
    while ((code = getopt_long(argc, argv, SHORT_OPTIONS, LONG_OPTIONS.data(), nullptr)) != -1) {
        take_option(command, code, optarg);
    }
    // By now getopt_long has normally moved the operands behind the options, so "a -v b" leaves
    // "a" and "b" here. The span refers to argv itself, which must outlive the result.
    command.operands = {argv + optind, argv + argc};
    return command;
}

/*
 * Prints the help and version texts of install and ends the program. print_help_and_exit either
 * gives a short hint, when the status tells of a failure, or writes the full help to standard
 * output in a fixed order: forms, options, backups, closing lines. The texts pass through gettext
 * piece by piece, and the English string is the key by which its translation is found. So even a
 * small change of wording makes that piece appear in English until the translations follow.
 */
#include "src/install_help.h"

#include <cstdio>
#include <cstdlib>

#include <libintl.h>

#include "lib/help.h"
#include "lib/package.h"
#include "lib/program-name.h"
#include "lib/version.h"

namespace {

// As the package knows the program, whatever it was started as.
constexpr const char* OFFICIAL_NAME = "install";

// Unlike printf, fputs takes a percent sign literally, and unlike puts it adds no newline, so the
// texts bring their own line ends.
void say(const char* text) {
    fputs(text, stdout);
}

// The first text is a printf format with four %s, one for each form, so a new form needs a further
// command_name argument. The second has nothing to fill in and goes through say.
void describe_forms() {
    printf(gettext("Usage: %s [OPTION]... [-T] SOURCE DEST\n"
                   "  or:  %s [OPTION]... SOURCE... DIRECTORY\n"
                   "  or:  %s [OPTION]... -t DIRECTORY SOURCE...\n"
                   "  or:  %s [OPTION]... -d DIRECTORY...\n"),
           command_name, command_name, command_name, command_name);
    say(gettext("\n"
                "This install program copies files (often just compiled) into destination\n"
                "locations you choose.  If you want to download and install a ready-to-use\n"
                "package on a QEB/Linux system, you should instead be using a package manager\n"
                "like yum(1) or apt-get(1).\n"
                "\n"
                "In the first three forms, copy SOURCE to DEST or multiple SOURCE(s) to\n"
                "the existing DIRECTORY, while setting permission modes and owner/group.\n"
                "In the 4th form, create all components of the given DIRECTORY(ies).\n"));
}

// The pieces are printed one after another without anything between them, so the columns and line
// breaks of the list come from the strings alone. An option that is added or changed has to be
// aligned here by hand.
void describe_options() {
    say(gettext("\n"
                "Mandatory arguments to long options are mandatory for short options too.\n"));
    say(gettext("      --backup[=CONTROL]  make a backup of each existing destination file\n"
                "  -b                  like --backup but does not accept an argument\n"
                "  -c                  (ignored)\n"
                "  -C, --compare       compare each pair of source and destination files, and\n"
                "                        in some cases, do not modify the destination at all\n"
                "  -d, --directory     treat all arguments as directory names; create all\n"
                "                        components of the specified directories\n"));
    say(gettext("  -D                  create all leading components of DEST except the last,\n"
                "                        then copy SOURCE to DEST\n"
                "  -g, --group=GROUP   set group ownership, instead of process' current group\n"
                "  -m, --mode=MODE     set permission mode (as in chmod), instead of rwxr-xr-x\n"
                "  -o, --owner=OWNER   set ownership (super-user only)\n"));
    say(gettext("  -p, --preserve-timestamps   apply access/modification times of SOURCE files\n"
                "                        to corresponding destination files\n"
                "  -s, --strip         strip symbol tables\n"
                "      --strip-program=PROGRAM  program used to strip binaries\n"
                "  -S, --suffix=SUFFIX  override the usual backup suffix\n"
                "  -t, --target-directory=DIRECTORY  copy all SOURCE arguments into DIRECTORY\n"
                "  -T, --no-target-directory  treat DEST as a normal file\n"
                "  -v, --verbose       print the name of each directory as it is created\n"));
    say(gettext("      --preserve-context  preserve SELinux security context\n"
                "  -Z                      set SELinux security context of destination\n"
                "                            file to default type\n"
                "      --context[=CTX]     like -Z, or if CTX is specified then set the\n"
                "                            SELinux or SMACK security context to CTX\n"));
    // The common options come last, directly below install's own, so the piece before them has to
    // end with a newline.
    help_print_common_options();
}

// check_command_line hands the CONTROL text to backup_type_from_option, so the words listed here
// have to agree with those that the function accepts.
void describe_backups() {
    say(gettext("\n"
                "The backup suffix is '~', unless set with --suffix or SIMPLE_BACKUP_SUFFIX.\n"
                "The version control method may be selected via the --backup option or through\n"
                "the VERSION_CONTROL environment variable.  Here are the values:\n"
                "\n"));
    say(gettext("  none, off       never make backups (even if --backup is given)\n"
                "  numbered, t     make numbered backups\n"
                "  existing, nil   numbered if numbered backups exist, simple otherwise\n"
                "  simple, never   always make simple backups\n"));
}

} // namespace

// Both branches end in exit, so a caller such as die_of_usage never gets control back.
void print_help_and_exit(int status) {
    // On a failure the caller has already reported what is wrong, and the full help would bury
    // that message. The status is passed on unchanged.
    if (status != EXIT_SUCCESS) {
        help_print_hint();
        exit(status);
    }
    describe_forms();
    describe_options();
    describe_backups();
    help_print_closing(OFFICIAL_NAME);
    // The text may still lie in the buffer of stdout; exit flushes it, which _exit would not do.
    exit(EXIT_SUCCESS);
}

// Ends the program with success, so nothing else on the command line is acted on after this call.
void print_version_and_exit() {
    version_print(stdout, OFFICIAL_NAME, PACKAGE_NAME, PACKAGE_VERSION, PACKAGE_AUTHOR, nullptr);
    exit(EXIT_SUCCESS);
}

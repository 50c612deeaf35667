/*
 * Prints the help of test and [ on standard output, or just a hint when the status reports a
 * failure. print_help_and_exit runs the parts in a fixed order: the forms, the comparisons, the
 * file tests and the notes. Each part after the first opens with a blank line of its own, so the
 * parts can follow one another without separators. The lists are plain text kept apart from the
 * evaluating code, so a change to an operator has to be made in both.
 */
#include "src/test_help.h"

#include <cstdio>
#include <cstdlib>

#include <libintl.h>

#include "lib/help.h"

namespace {

// The text is written as it stands, so a percent sign in it needs no doubling.
void say(const char* text) {
    fputs(text, stdout);
}

void describe_forms() {
    // gettext looks a message up by its entire English text, so even a small change of wording
    // loses the translation until the catalogues follow.
    say(gettext("Usage: test EXPRESSION\n"
                "  or:  test\n"
                "  or:  [ EXPRESSION ]\n"
                "  or:  [ ]\n"
                "  or:  [ OPTION\n"));
    say(gettext("Exit with the status determined by EXPRESSION.\n\n"));
    // The common options belong between the two paragraphs, since the next one leads into the list
    // of forms.
    help_print_common_options();
    // These numbers repeat TEST_TRUE and TEST_FALSE in src/test_cursor.h and must change with
    // them.
    say(gettext("\nAn omitted EXPRESSION defaults to false.  Otherwise,\n"
                "the status is 0 when it is true and 1 when it is false.  Its forms are:\n"));
    say(gettext("\n"
                "  ( EXPRESSION )    the expression, as a group\n"
                "  ! EXPRESSION      the expression is false\n"
                "  LEFT -a RIGHT     both expressions are true\n"
                "  LEFT -o RIGHT     at least one of the expressions is true\n"));
}

// The operators listed here are those of the table in src/test_binary.cpp, plus the tests of a
// single string.
void describe_comparisons() {
    say(gettext("\nStrings:\n"
                "  STRING            the string is not empty\n"
                "  -n STRING         the same\n"
                "  -z STRING         the string is empty\n"
                "  LEFT = RIGHT      the strings are equal, byte for byte\n"
                "  LEFT == RIGHT     the same\n"
                "  LEFT != RIGHT     the strings differ\n"));
    say(gettext("\nIntegers:\n"
                "  LEFT -eq RIGHT    the integers are equal\n"
                "  LEFT -ne RIGHT    the integers differ\n"
                "  LEFT -lt RIGHT    the left one is less\n"
                "  LEFT -le RIGHT    the left one is less, or they are equal\n"
                "  LEFT -gt RIGHT    the left one is greater\n"
                "  LEFT -ge RIGHT    the left one is greater, or they are equal\n"));
    // "It alone exists" reflects how file_mtime orders a file without a time before any other.
    say(gettext("\nTwo files:\n"
                "  LEFT -nt RIGHT    the left one was modified later, or it alone exists\n"
                "  LEFT -ot RIGHT    the right one was modified later, or it alone exists\n"
                "  LEFT -ef RIGHT    they are one file: the same inode on the same device\n"));
}

void describe_file_tests() {
    // -a also joins two expressions. With just two words, as in "-a FILE", it is taken as this
    // test instead.
    say(gettext("\nThe kind of a file:\n"
                "  -e FILE, -a FILE  any: it exists\n"
                "  -f FILE           a regular file\n"
                "  -d FILE           a directory\n"
                "  -h FILE, -L FILE  a symbolic link\n"
                "  -b FILE           a block device\n"
                "  -c FILE           a character device\n"
                "  -p FILE           a named pipe\n"
                "  -S FILE           a socket\n"));
    say(gettext("\nA file and the effective user:\n"
                "  -r FILE           may read it\n"
                "  -w FILE           may write it\n"
                "  -x FILE           may execute or search it\n"
                "  -O FILE           owns it\n"
                "  -G FILE           has its group as the effective group\n"));
    // -t differs from its neighbours in taking a descriptor, not a file name.
    say(gettext("\nOther properties:\n"
                "  -u FILE           its set-user-ID bit is set\n"
                "  -g FILE           its set-group-ID bit is set\n"
                "  -k FILE           its sticky bit is set\n"
                "  -s FILE           its size is greater than zero\n"
                "  -N FILE           it was modified after it was last read\n"
                "  -t DESCRIPTOR     the descriptor is open on a terminal\n"));
}

void add_notes() {
    say(gettext("\n"
                "Every test of a file follows symbolic links, apart from -h and -L.\n"
                "A shell acts on parentheses itself unless they are escaped.\n"
                "An integer may be written as -l STRING, which is the length of the string.\n"));
    say(gettext("\n"
                "[ honours --help and --version; to test they are ordinary strings.\n"));
    // printf is needed here for the inserted name, so a translation must keep the "%s". The name
    // is a message of its own and is translated separately.
    printf(gettext("\n"
                   "Your shell may have its own version of %s, and run that instead.\n"),
           gettext("test and/or ["));
}

} // namespace

void print_help_and_exit(int status) {
    // A failure keeps standard output empty, and the caller's status becomes the exit status.
    if (status != EXIT_SUCCESS) {
        help_print_hint();
        exit(status);
    }
    describe_forms();
    describe_comparisons();
    describe_file_tests();
    add_notes();
    // The name is fixed as "test", even when the program was started as "[".
    help_print_closing("test");
    exit(EXIT_SUCCESS);
}

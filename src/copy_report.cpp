/*
 * Prints the verbose lines on standard output, with the file names quoted; two names in one call
 * use quoting slots 0 and 1, so that neither overwrites the other.
 */
#include "src/copy_report.h"

#include <cstdio>

#include <libintl.h>

#include "lib/quote.h"

void print_copy_line(const char* src_name, const char* dst_name, const char* backup_name) {
    printf("%s -> %s", quote_msg_n(0, src_name), quote_msg_n(1, dst_name));
    if (backup_name != nullptr) {
        printf(gettext(" (backup: %s)"), quote_msg(backup_name));
    }
    putchar('\n');
}

void print_removal_line(const char* name) {
    printf(gettext("removed %s\n"), quote_msg(name));
}

void print_unbackup_line(const char* backup_name, const char* dst_name) {
    printf(gettext("%s -> %s (unbackup)\n"), quote_msg_n(0, backup_name), quote_msg_n(1, dst_name));
}

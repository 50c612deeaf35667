#include "lib/version.h"

#include <algorithm>
#include <array>
#include <cassert>

#include <libintl.h>

#include "lib/package.h"

namespace {

constexpr int YEAR = 2014;

// One more than is ever named, so that the line can say "and others".
constexpr size_t MOST_AUTHORS = 10;

using author_names = std::array<const char*, MOST_AUTHORS>;

// Each count has a whole sentence, because languages build their lists differently.
const char* authors_format(size_t count) {
    // Entry n - 1 holds the sentence for n authors, so the order is fixed and a count of 0 or
    // above 10 would read outside the array. A translation must take no more names than its
    // English sentence.
    const std::array<const char*, MOST_AUTHORS> formats{
        gettext("Written by %s.\n"),
        gettext("Written by %s and %s.\n"),
        gettext("Written by %s, %s, and %s.\n"),
        gettext("Written by %s, %s, %s,\nand %s.\n"),
        gettext("Written by %s, %s, %s,\n%s, and %s.\n"),
        gettext("Written by %s, %s, %s,\n%s, %s, and %s.\n"),
        gettext("Written by %s, %s, %s,\n%s, %s, %s, and %s.\n"),
        gettext("Written by %s, %s, %s,\n%s, %s, %s, %s,\nand %s.\n"),
        gettext("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, and %s.\n"),
        gettext("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, %s, and others.\n"),
    };
    return formats[count - 1];
}

// Takes more names than the sentence for `count` may use.
int print_authors(FILE* stream, size_t count, ...) {
    va_list names;
    va_start(names, count);
    const int result = vfprintf(stream, authors_format(count), names);
    va_end(names);
    return result;
}

} // namespace

int version_print_authors_n(FILE* stream, const char* command, const char* package,
                            const char* version, const char* const* authors, size_t count) {
    // With no authors, count - 1 would wrap round to a huge index in authors_format.
    assert(count > 0);
    if (command != nullptr) {
        fprintf(stream, "%s (%s) %s\n", command, package, version);
    } else {
        fprintf(stream, "%s %s\n", package, version);
    }
    fprintf(stream, "%s %s %d %s", PACKAGE_NOTICE, gettext("(C)"), YEAR, PACKAGE_HOLDER);
    fputs(gettext(PACKAGE_LICENCE), stream);

    // The places past the count stay null pointers, so all nine can be passed below whatever the
    // count.
    author_names names{};
    // Twelve authors become 10, which picks the sentence with "others" and the first nine names;
    // the tenth only tells that there are more.
    count = std::min(count, MOST_AUTHORS);
    std::copy_n(authors, count, names.begin());
    return print_authors(stream, count, names[0], names[1], names[2], names[3], names[4], names[5],
                         names[6], names[7], names[8]);
}

int version_print_authors_list(FILE* stream, const char* command, const char* package,
                               const char* version, const char* const* authors) {
    size_t count = 0;
    while (authors[count] != nullptr) {
        ++count;
    }
    return version_print_authors_n(stream, command, package, version, authors, count);
}

int version_print_authors_va(FILE* stream, const char* command, const char* package,
                             const char* version, va_list authors) {
    author_names names{};
    size_t count = 0;
    // Stops at the null or after ten names, which are enough to choose the sentence with "others".
    for (; count < names.size(); ++count) {
        names[count] = va_arg(authors, const char*);
        if (names[count] == nullptr) {
            break;
        }
    }
    return version_print_authors_n(stream, command, package, version, names.data(), count);
}

int version_print(FILE* stream, const char* command, const char* package, const char* version,
                  ...) {
    va_list authors;
    va_start(authors, version);
    const int result = version_print_authors_va(stream, command, package, version, authors);
    va_end(authors);
    return result;
}

void bug_report_info_print() {
    printf(gettext("\nReport bugs to: %s\n"), PACKAGE_BUG_ADDRESS);
    printf(gettext("%s home page: <%s>\n"), PACKAGE_NAME, PACKAGE_HOME_PAGE);
    printf(gettext("Help with this software: <%s>\n"), PACKAGE_HELP_PAGE);
}

// floor_test -f FILE: the least that a program must do to tell whether a file is a regular one.

#include <clocale>
#include <cstdlib>

#include <sys/stat.h>

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    struct stat status {};
    const bool is_regular = stat(argv[argc - 1], &status) == 0 && S_ISREG(status.st_mode);
    return is_regular ? EXIT_SUCCESS : EXIT_FAILURE;
}

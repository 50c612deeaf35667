#include "src/test_unary.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

#include "src/test_cursor.h"
#include "src/test_integer.h"

namespace {

using file_status = struct stat;

template <bool (*Holds)(const file_status&)>
bool status_shows(const char* name) {
    file_status status{};
    return stat(name, &status) == 0 && Holds(status);
}

bool existence(const file_status& /*status*/) {
    return true;
}

template <mode_t Type>
bool type(const file_status& status) {
    return (status.st_mode & S_IFMT) == Type;
}

template <mode_t Bit>
bool mode_bit(const file_status& status) {
    return (status.st_mode & Bit) != 0;
}

bool content(const file_status& status) {
    return status.st_size > 0;
}

bool unread_change(const file_status& status) {
    return std::tie(status.st_mtim.tv_sec, status.st_mtim.tv_nsec) >
           std::tie(status.st_atim.tv_sec, status.st_atim.tv_nsec);
}

// A process that is refused its own id owns nothing.
template <typename Id>
bool is_own_id(Id id, Id (*get_own)()) {
    errno = 0;
    const Id own = get_own();
    return own == id && (own != static_cast<Id>(-1) || errno == 0);
}

bool own_user(const file_status& status) {
    return is_own_id(status.st_uid, geteuid);
}

bool own_group(const file_status& status) {
    return is_own_id(status.st_gid, getegid);
}

bool is_symbolic_link(const char* name) {
    file_status status{};
    return lstat(name, &status) == 0 && S_ISLNK(status.st_mode);
}

template <int Access>
bool permits(const char* name) {
    return euidaccess(name, Access) == 0;
}

// A number beyond the range of long long is clamped, and so is no descriptor either.
bool is_terminal(const char* word) {
    const long long fd = strtoll(integer_text(word), nullptr, 10);
    return fd >= 0 && fd <= INT_MAX && isatty(static_cast<int>(fd)) != 0;
}

struct unary_operator {
    char letter;
    bool (*holds)(const char* operand);
};

constexpr unary_operator UNARY_OPERATORS[] = {
    {'a', status_shows<existence>},
    {'e', status_shows<existence>},
    {'b', status_shows<type<S_IFBLK>>},
    {'c', status_shows<type<S_IFCHR>>},
    {'d', status_shows<type<S_IFDIR>>},
    {'f', status_shows<type<S_IFREG>>},
    {'p', status_shows<type<S_IFIFO>>},
    {'S', status_shows<type<S_IFSOCK>>},
    {'g', status_shows<mode_bit<S_ISGID>>},
    {'u', status_shows<mode_bit<S_ISUID>>},
    {'k', status_shows<mode_bit<S_ISVTX>>},
    {'G', status_shows<own_group>},
    {'O', status_shows<own_user>},
    {'s', status_shows<content>},
    {'N', status_shows<unread_change>},
    {'h', is_symbolic_link},
    {'L', is_symbolic_link},
    {'r', permits<R_OK>},
    {'w', permits<W_OK>},
    {'x', permits<X_OK>},
    {'t', is_terminal},
    {'n', [](const char* text) { return *text != '\0'; }},
    {'z', [](const char* text) { return *text == '\0'; }},
    // Asks whether an option of the shell is set, and a program of its own has none.
    {'o', [](const char* /*option*/) { return false; }},
};

const unary_operator* find_operator(const char* word) {
    const auto* const found = std::ranges::find(UNARY_OPERATORS, word[1], &unary_operator::letter);
    return found != std::end(UNARY_OPERATORS) ? found : nullptr;
}

} // namespace

bool is_unary_operator(const char* word) {
    return find_operator(word) != nullptr;
}

bool eval_unary() {
    const unary_operator* const test = find_operator(word_at(0));
    assert(test != nullptr);
    next_arg(true);
    return test->holds(take_word());
}

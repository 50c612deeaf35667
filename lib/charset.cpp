#include "lib/charset.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>

#include <fcntl.h>
#include <langinfo.h>

#include "lib/guards.h"
#include "lib/stream-utils.h"

namespace {

constexpr const char* DEFAULT_ALIAS_DIRECTORY = "/usr/lib";
constexpr const char* ALIAS_FILE = "charset.alias";

constexpr size_t WORD_BYTES = 50;
constexpr const char* ENTRY_FORMAT = "%50s %50s";

using alias_stream = owned<FILE, stream_close>;

// Strings one after another: an alias, its canonical name, the next alias, ... and at last "".
const char* alias_list = nullptr;

alias_stream open_alias_file() {
    const char* directory = getenv("CHARSETALIASDIR");
    if (directory == nullptr || *directory == '\0') {
        directory = DEFAULT_ALIAS_DIRECTORY;
    }
    const char* const slash = std::string_view{directory}.ends_with('/') ? "" : "/";
    char* text = nullptr;
    if (asprintf(&text, "%s%s%s", directory, slash, ALIAS_FILE) < 0) {
        return nullptr;
    }
    const unique_malloc<char> name{text};
    unique_fd file{open(name.get(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    alias_stream stream{file ? fdopen(file.get(), "r") : nullptr};
    if (stream) {
        std::ignore = file.release();
    }
    return stream;
}

// Skips white space and comments. False at the end of the file.
bool find_entry(FILE* stream) {
    bool in_comment = false;
    for (int byte = getc(stream); byte != EOF; byte = getc(stream)) {
        in_comment = byte == '#' || (in_comment && byte != '\n');
        if (!in_comment && byte != ' ' && byte != '\t' && byte != '\n') {
            return ungetc(byte, stream) != EOF;
        }
    }
    return false;
}

// Adds a word and a new end to a list whose words take `size` bytes.
bool append_word(unique_malloc<char>& list, size_t& size, const char* word) {
    const size_t word_size = strlen(word) + 1;
    char* const grown = static_cast<char*>(realloc(list.get(), size + word_size + 1));
    if (grown == nullptr) {
        return false;
    }
    std::ignore = list.release();
    list.reset(grown);
    memcpy(grown + size, word, word_size);
    size += word_size;
    grown[size] = '\0';
    return true;
}

// Returns the empty list after any failure.
const char* load_alias_list() {
    const alias_stream stream = open_alias_file();
    unique_malloc<char> list;
    size_t size = 0;
    std::array<char, WORD_BYTES + 1> alias;
    std::array<char, WORD_BYTES + 1> canonical;
    while (stream && find_entry(stream.get()) &&
           fscanf(stream.get(), ENTRY_FORMAT, alias.data(), canonical.data()) == 2) {
        if (!append_word(list, size, alias.data()) || !append_word(list, size, canonical.data())) {
            return "";
        }
    }
    return list ? list.release() : "";
}

const char* next_word(const char* word) {
    return word + strlen(word) + 1;
}

const char* canonical_charset(const char* name) {
    if (alias_list == nullptr) {
        alias_list = load_alias_list();
    }
    for (const char* alias = alias_list; *alias != '\0'; alias = next_word(next_word(alias))) {
        if (strcmp(alias, name) == 0 || strcmp(alias, "*") == 0) {
            return next_word(alias);
        }
    }
    return name;
}

} // namespace

const char* locale_charset_name() {
    const char* const reported = nl_langinfo(CODESET);
    const char* const name = canonical_charset(reported != nullptr ? reported : "");
    return *name != '\0' ? name : "ASCII";
}

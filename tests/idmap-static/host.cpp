// A stand-in for the id-mapping library: loads a plug-in, asks it one thing and prints the answer.
// It knows the table only by slot numbers, as a host that was built elsewhere does.

#include "idmap-static/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <sys/types.h>

namespace {

constexpr const char* USAGE =
    "Usage: idmap-host PLUGIN table\n"
    "       idmap-host PLUGIN ids VERBOSITY MECHANISM PRINCIPAL [PRINCIPAL=USER]...\n"
    "       idmap-host PLUGIN groups=CAPACITY VERBOSITY MECHANISM PRINCIPAL [PRINCIPAL=USER]...\n";

enum slot : size_t { NAME_SLOT = 0, IDS_SLOT = 2, GROUPS_SLOT = 7, SLOT_COUNT = 8 };

constexpr std::string_view GROUPS_QUESTION = "groups=";

// What the ids hold before the call, so that an answer shows whether they were stored.
constexpr unsigned UNTOUCHED_ID = 77777;

std::span<char*> static_section;

[[gnu::format(printf, 1, 2)]] void log_to_stderr(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void* must_have(void* loaded) {
    if (loaded == nullptr) {
        fprintf(stderr, "idmap-host: %s\n", dlerror());
        exit(EXIT_FAILURE);
    }
    return loaded;
}

void** call_entry_point(void* plugin) {
    return reinterpret_cast<void** (*)()>(must_have(dlsym(plugin, "libquorvel_plugin_init")))();
}

// Reads the exported table before anything in the plug-in has been called.
void print_table(void* plugin) {
    void** const table = static_cast<void**>(must_have(dlsym(plugin, "static_trans")));
    printf("%s", static_cast<const char*>(table[NAME_SLOT]));
    for (const void* operation : std::span{table + 1, table + SLOT_COUNT}) {
        printf(operation != nullptr ? " set" : " null");
    }
    printf("\nthe entry point returns %s table\n",
           call_entry_point(plugin) == table ? "this" : "another");
}

void print_ids(void* operation, const char* mechanism, const char* principal) {
    uid_t uid = UNTOUCHED_ID;
    gid_t gid = UNTOUCHED_ID;
    const int result = reinterpret_cast<int (*)(const char*, const char*, uid_t*, gid_t*)>(
        operation)(mechanism, principal, &uid, &gid);
    printf("%d uid=%u gid=%u\n", result, uid, gid);
}

void print_groups(void* operation, const char* mechanism, const char* principal, int capacity) {
    std::vector<gid_t> groups(static_cast<size_t>(capacity));
    int count = capacity;
    const int result = reinterpret_cast<int (*)(const char*, const char*, gid_t*, int*)>(operation)(
        mechanism, principal, groups.data(), &count);
    printf("%d count=%d", result, count);
    for (const gid_t group :
         std::span{groups.data(), result == 0 ? static_cast<size_t>(count) : 0}) {
        printf(" %u", group);
    }
    printf("\n");
}

} // namespace

int idmap_verbosity = 0;
log_function idmap_log_func = log_to_stderr;

const char* conf_get_str(const char* section, const char* key) {
    const std::string prefix = std::string{key} + '=';
    for (const std::string_view line : static_section) {
        if (section == std::string_view{"Static"} && line.starts_with(prefix)) {
            return line.data() + prefix.size();
        }
    }
    return nullptr;
}

int main(int argc, char** argv) {
    const std::string_view question = argc > 2 ? argv[2] : "";
    const bool translates =
        argc > 5 && (question == "ids" || question.starts_with(GROUPS_QUESTION));
    if (!translates && question != "table") {
        fputs(USAGE, stderr);
        return EXIT_FAILURE;
    }
    void* const plugin = must_have(dlopen(argv[1], RTLD_NOW));
    if (!translates) {
        print_table(plugin);
        return EXIT_SUCCESS;
    }

    void** const table = call_entry_point(plugin);
    idmap_verbosity = atoi(argv[3]);
    static_section = {argv + 6, argv + argc};
    if (question == "ids") {
        print_ids(table[IDS_SLOT], argv[4], argv[5]);
    } else {
        print_groups(table[GROUPS_SLOT], argv[4], argv[5], atoi(argv[2] + GROUPS_QUESTION.size()));
    }
    return EXIT_SUCCESS;
}

// Reaches the parts of the copy engine's labelling that install has no option for:
//   engine relabel NAME
//   engine copy-keeping-labels SOURCE DESTINATION
//   engine copy-labelling-by-rule SOURCE DESTINATION

#include <cstdlib>
#include <string_view>

#include "src/copy.h"
#include "src/copy_context.h"
#include "src/copy_sets.h"

int main(int, char** argv) {
    const std::string_view command = argv[1];
    copy_options options;
    copy_options_clear(options);
    options.deref_policy = DEREF_NONE;
    options.prompt_policy = PROMPT_UNSET;
    options.sparse_mode = SPARSE_AUTO;
    options.copy_data = true;
    options.copy_recursively = true;
    options.keep_context = command == "copy-keeping-labels";
    options.set_default_context = command == "copy-labelling-by-rule";
    inode_map_init();

    bool into_self = false;
    const bool done = command == "relabel"
                          ? relabel_destination(argv[2], false, true, options)
                          : copy_path(argv[2], argv[3], false, options, into_self, nullptr);
    return done ? EXIT_SUCCESS : EXIT_FAILURE;
}

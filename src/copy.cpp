/*
 * Starts the copy of one source and destination pair: it checks that the options fit together,
 * publishes the two names for messages, and hands a fresh job to copy_entry, whose result is the
 * answer.
 */
#include "src/copy.h"

#include <cassert>
#include <cstring>

#include <unistd.h>

#include "src/copy_entry.h"

const char* top_src_name = nullptr;
const char* top_dst_name = nullptr;

namespace {

void valid_options(const copy_options* co) {
    assert(co != nullptr);
    // The cast turns a negative value into a large one, so one comparison checks both ends.
    assert(static_cast<unsigned>(co->backup_type) <= numbered_backups);
    assert(co->sparse_mode >= SPARSE_NEVER && co->sparse_mode <= SPARSE_ALWAYS);
    assert(co->reflink_mode <= REFLINK_ALWAYS);
    assert(!(co->hard_link && co->symbolic_link));
    assert(co->reflink_mode != REFLINK_ALWAYS || co->sparse_mode == SPARSE_AUTO);
}

} // namespace

void copy_options_clear(copy_options& options) {
    // This leaves sparse_mode at 0, below SPARSE_NEVER, which valid_options rejects until the
    // caller chooses one.
    memset(&options, 0, sizeof options);
    options.may_chown_others = options.may_override_owner = geteuid() == 0;
}

bool copy_path(const char* src_name, const char* dst_name, bool nonexistent_dst,
               const copy_options& options, bool& copy_into_self, bool* rename_succeeded) {
    valid_options(&options);
    top_src_name = src_name;
    top_dst_name = dst_name;

    // Starts as false for each call, so nothing carries over from an earlier pair.
    bool first_dir_created = false;
    copy_job job{
        .src_name = src_name,
        .dst_name = dst_name,
        .new_dst = nonexistent_dst,
        .options = options,
        .command_line_pair = true,
        .first_dir_created = first_dir_created,
        .copy_into_self = copy_into_self,
    };
    job.rename_succeeded = rename_succeeded;
    return copy_entry(job);
}

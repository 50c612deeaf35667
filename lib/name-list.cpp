/*
 * Collects the names of a directory stream in one growing block. For a sorted list it also keeps a
 * record with the inode number of each name, in the order of reading; the records are then sorted,
 * and the names are copied in the new order to a second block. dir_names opens and closes the
 * stream around dir_names_from_stream, which does the work.
 */
#include "lib/name-list.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

#include "lib/alloc.h"
#include "lib/descriptors.h"
#include "lib/guards.h"

namespace {

using name_comparison = int (*)(const listed_name&, const listed_name&);

// Indexed by name_order.
constexpr std::array<name_comparison, 3> COMPARISONS{nullptr, dir_names_by_name,
                                                     dir_names_by_inode};

template <typename Element>
struct growing_array {
    unique_malloc<Element> elements;
    size_t count = 0;
    size_t capacity = 0;
};

template <typename Element>
void append(growing_array<Element>& array, const Element* first, size_t count) {
    // `count` never exceeds `capacity`, so the subtraction cannot wrap, as adding the two counts
    // might.
    while (array.capacity - array.count < count) {
        array.elements.reset(static_cast<Element*>(
            grow_array_or_die(array.elements.release(), array.capacity, sizeof(Element))));
    }
    std::copy_n(first, count, array.elements.get() + array.count);
    array.count += count;
}

struct listing {
    growing_array<char> block;
    // Only for sorting. The block moves as it grows, so their names are filled in afterwards.
    growing_array<listed_name> entries;
};

bool read_listing(DIR* stream, bool for_sorting, listing& list) {
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it must be 0 before each call.
        errno = 0;
        const dirent* const entry = readdir(stream);
        if (entry == nullptr) {
            return errno == 0;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        append(list.block, entry->d_name, name.size() + 1);
        if (for_sorting) {
            const listed_name record{.inode = entry->d_ino};
            append(list.entries, &record, 1);
        }
    }
}

char* sorted_block(listing& list, name_comparison compare) {
    const std::span entries{list.entries.elements.get(), list.entries.count};
    const char* name = list.block.elements.get();
    for (listed_name& entry : entries) {
        // Records and names were appended in pairs, so one walk over the block matches them. The
        // block must not grow after this.
        entry.name = name;
        name += strlen(name) + 1;
    }
    std::ranges::sort(entries, [=](const listed_name& first, const listed_name& second) {
        return compare(first, second) < 0;
    });

    // The count includes the final NUL, so the copy has the same size: "b" and "a" take 2 + 2 + 1
    // bytes.
    char* const block = alloc_chars_or_die(list.block.count);
    char* end = block;
    for (const listed_name& entry : entries) {
        end = stpcpy(end, entry.name) + 1;
    }
    *end = '\0';
    return block;
}

} // namespace

char* dir_names(const char* directory, name_order order) {
    unique_dir stream{opendir_above_stdio(directory)};
    if (!stream) {
        return nullptr;
    }
    unique_malloc<char> block{dir_names_from_stream(stream.get(), order)};
    // The stream is released first, so that it is not closed twice. If closing fails, the names
    // are freed and the result is null.
    return block && closedir(stream.release()) == 0 ? block.release() : nullptr;
}

char* dir_names_from_stream(DIR* stream, name_order order) {
    const name_comparison compare = COMPARISONS[order];
    listing list;
    if (!read_listing(stream, compare != nullptr, list)) {
        return nullptr;
    }
    // An empty directory thus gives a block with a single NUL, not null.
    append(list.block, "", 1);
    return compare != nullptr ? sorted_block(list, compare) : list.block.elements.release();
}

int dir_names_by_name(const listed_name& first, const listed_name& second) {
    return strcmp(first.name, second.name);
}

int dir_names_by_inode(const listed_name& first, const listed_name& second) {
    if (first.inode == second.inode) {
        return 0;
    }
    // Compared rather than subtracted, because a difference of inode numbers may not fit an int.
    return first.inode < second.inode ? -1 : 1;
}

// The lines that the copy engine prints on standard output when it is verbose.
#pragma once

// `backup_name` may be null.
void print_copy_line(const char* src_name, const char* dst_name, const char* backup_name);
void print_removal_line(const char* name);
void print_unbackup_line(const char* backup_name, const char* dst_name);

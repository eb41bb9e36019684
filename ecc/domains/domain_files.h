#pragma once
// Single-domain files: the ".elps" form read by read_domfile (whose numbers
// are runs of two-digit hex byte tokens) and the ".ell" export that
// write_domfile puts into the key tray, which read_domfile reads back (a
// number also ends where the next keyword begins). The domain-list file
// (".els") is read and written by domainlist::read_list / write_list
// (domain_list_file.cpp).
#include "ecc/domains/ellipdomain.h"

#include <cstdio>
#include <memory>
#include <wx/string.h>

// Longest number a ".elps" file may hold, in bytes.
constexpr int domfile_max_number_bytes = 199;
// Longest domain name a ".elps" file may hold, in bytes.
constexpr int domfile_max_name_bytes = 300;
// Longest single-domain file read; anything longer is refused unread.
constexpr size_t domfile_max_file_bytes = 1 << 20;

// False for a name that cannot stand as a file name in the key tray: empty,
// "." or "..", or holding a "/" or a control character. Every
// reader refuses such names and the ".ell" writer writes none.
bool domain_name_usable(const wxString& name);

// False for a modulus p below 3 or even, or a group order q below 2: numbers
// no curve arithmetic can run on. The readers refuse such domains.
bool domain_numbers_usable(const ellipdomain& domain);

// Reads two-digit hex byte tokens (most significant first) into dst, at most
// n of them, and reverses them into little-endian order. Stops at the end of
// the file or at the first token that is not two hex digits (that token is
// consumed). Returns the number of bytes stored.
int readhex_rev(FILE* file, unsigned char* dst, int n);

// Reads a ".elps" (or ".ell") file into target. 1 when the domain was read
// and its base point lies on the curve; the result of get_point when the base
// point had to be searched, which is tried only for a file that does not end
// inside its last number; 0 on any failure. The target is changed only when
// the result is 1: a failed or unrepaired read leaves it as it was.
int read_domfile(ellipdomain& target, const wxString& path);

// A new domain (numbers 0, neutral base point, name "empty") filled by
// read_domfile, with a message saying whether it was loaded.
std::unique_ptr<ellipdomain> load_domfile(const wxString& path);

// Writes key_tray_dir + name + ".ell" through a temporary file renamed into
// place; 1 written, 0 otherwise (an old file of that name is then kept).
int write_domfile(const ellipdomain& domain);

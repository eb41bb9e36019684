#pragma once
// The domain-list file ("ellipse_list.els" in the secrets folder, and the
// single-domain ".els" export): " \n", seven keyword lines per domain, " END ".
//
// The bodies of domainlist::write_list, read_list and reload, as free
// functions taking the list first.
#include "ecc/domains/domainlist.h"

#include <string>
#include <wx/string.h>

// Longest token the reader takes (a name or a hex value), in bytes.
constexpr size_t domain_list_token_bytes = 498;
// Longest domain-list file read (tens of thousands of records of the largest
// domains); a longer one, or one that is not a regular file, is refused unread.
constexpr size_t domain_list_file_bytes = size_t(64) << 20;

// The seven lines of one domain's record as write_list writes them; false
// when the domain cannot be stored so that the reader gets it back (a name
// with white space, an over-long value).
bool domain_record_text(const ellipdomain& domain, std::string& out);

// Writes the list through a temporary file renamed into place; 1 written,
// 0 not (the old file is left as it was).
int write_list(const domainlist& list, const wxString& path);
// Appends the file's records to the list. The result of the last add (the
// list's count after it), or 0 when no record was added or the file did not
// open. A record with a value that holds no hex digit, an unreadable name, or
// an unusable p or q, or a name that cannot be a file name (domain_name_usable)
// is not added (with a message) and reading goes on.
int read_list(domainlist& list, const wxString& path, bool show_messages);
// Empties the list, then reads the file with messages off.
int reload(domainlist& list, const wxString& path);

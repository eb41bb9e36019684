#pragma once
// The ordered list of known curve domains, names unique (compared exactly).
// Entries are owned heap objects; callers work on copies (get_by_name) and
// never keep pointers into the list across changes, nor rename an entry in
// place (the list keeps an index of its names).
#include "ecc/domains/ellipdomain.h"

#include <cstdint>
#include <unordered_set>
#include <wx/hashmap.h>
#include <wx/string.h>

class domainlist {
public:
    domainlist();
    ~domainlist();
    domainlist(const domainlist&) = delete;
    domainlist& operator=(const domainlist&) = delete;

    ellipdomain** items; // count entries (the array may hold spare slots)
    uint32_t count;

    // 1 when an entry has that name.
    int contains(const wxString& name) const;
    // Copies the first entry of that name into target (as ellipdomain::assign,
    // lean form included); its index, or -1 with target untouched.
    int get_by_name(ellipdomain& target, const wxString& name) const;
    int index_of(const wxString& name) const;
    // Copies the entry at index into target; index or -1 for a bad index.
    int copy_at(ellipdomain& target, int index) const;
    // Appends a copy and builds its mark and lean form; returns the new count.
    // A name already present: the unchanged count (with show_message, a
    // 3-second message naming it); -1 for no domain or when the array cannot grow.
    int add(const ellipdomain* dom, bool show_message);
    // Destroys the entry and closes the gap; index or -1.
    int remove_at(int index);
    int remove_by_name(const wxString& name);
    // Moves an entry to position 0 (the ones before it move back) or to the
    // end (the ones after it move forward); index or -1.
    int to_front(int index);
    int to_back(int index);
    // Exchanges two entries; j or -1 when either index is bad.
    int swap(int i, int j);
    // Destroys every domain; count 0 (the array stays allocated).
    void clear();
    // Stable order by the bit length of q, shortest first.
    void sort_by_size();

    // The domain-list file forms; the bodies live in domain_list_file.cpp.
    int write_list(const wxString& path) const;
    int read_list(const wxString& path, bool show_messages);
    int reload(const wxString& path);

private:
    // Grown by doubling, and the names hashed, so that reading a long list
    // file costs time in proportion to its length.
    uint32_t slots_;
    std::unordered_set<wxString, wxStringHash, wxStringEqual> names_;
};

/*
 * Keeps curve domains in an array of pointers that callers can reorder, next to a hash set of the
 * same names. Adding and removing must update both, while moves and sorting only shuffle pointers
 * and leave the set alone. The duplicate check asks the set; lookups that need a position scan the
 * array. Removal and reordering shift positions, so an index found earlier has to be looked up
 * again.
 */
#include "ecc/domains/domainlist.h"

#include "core/messages.h"
#include "core/translate.h"

#include <cstdlib>

domainlist::domainlist() : items(nullptr), count(0), slots_(0) {}

domainlist::~domainlist()
{
    clear();
    std::free(items);
}

namespace {

bool bad_index(int index, uint32_t count)
{
    return index < 0 || uint32_t(index) >= count;
}

} // namespace

int domainlist::index_of(const wxString& name) const
{
    for (uint32_t i = 0; i < count; ++i) {
        const wxString& n = items[i]->name;
        if (n.length() == name.length() && n == name)
            return int(i);
    }
    return -1;
}

int domainlist::contains(const wxString& name) const
{
    return names_.count(name) != 0;
}

int domainlist::get_by_name(ellipdomain& target, const wxString& name) const
{
    const int i = index_of(name);
    if (i >= 0)
        target.assign(*items[i]);
    return i;
}

int domainlist::copy_at(ellipdomain& target, int index) const
{
    if (bad_index(index, count))
        return -1;
    target.assign(*items[index]);
    return index;
}

int domainlist::add(const ellipdomain* dom, bool show_message)
{
    if (!dom)
        return -1;
    if (contains(dom->name)) {
        if (show_message)
            throwmsg(translated("domain named : ") + "\"" + dom->name + "\"" +
                         translated(" \nis already in domain list.\nnot imported."),
                     3);
        return int(count);
    }
    if (count == slots_) {
        // Capacity runs 0, 8, 16, 32 and so on. If doubling wraps around uint32_t (2^31 slots give
        // 0), more is not above slots_ and this fails like an allocation failure, with the old
        // array intact.
        const uint32_t more = slots_ < 8 ? 8 : slots_ * 2;
        ellipdomain** grown = more > slots_ ? static_cast<ellipdomain**>(
                                                  std::realloc(items, sizeof(ellipdomain*) * size_t(more)))
                                            : nullptr;
        if (!grown) {
            newsbox(translated("Error reallocating root pointer in ellipse list!\nFatal!! \nPlease exit program!"));
            return -1;
        }
        items = grown;
        slots_ = more;
    }
    ellipdomain* copy = new ellipdomain;
    copy->assign(*dom);
    // Works on the stored copy, so copies later taken out of the list already carry the lean p.
    copy->check_fast();
    names_.insert(copy->name);
    items[count] = copy;
    ++count;
    return int(count);
}

int domainlist::remove_at(int index)
{
    if (bad_index(index, count))
        return -1;
    // The name belongs to the entry, so it must leave the set before the delete; left behind, it
    // would make add refuse that name as a duplicate.
    names_.erase(items[index]->name);
    delete items[index];
    for (uint32_t i = uint32_t(index); i + 1 < count; ++i)
        items[i] = items[i + 1];
    --count;
    if (count == 0) {
        std::free(items);
        items = nullptr;
        slots_ = 0;
    }
    return index;
}

int domainlist::remove_by_name(const wxString& name)
{
    const int i = index_of(name);
    if (i < 0)
        return -1;
    return remove_at(i);
}

int domainlist::to_front(int index)
{
    if (bad_index(index, count))
        return -1;
    // With A B C D and index 2, A and B shift right and C lands in front: C A B D.
    ellipdomain* moved = items[index];
    for (int i = index; i > 0; --i)
        items[i] = items[i - 1];
    items[0] = moved;
    return index;
}

int domainlist::to_back(int index)
{
    if (bad_index(index, count))
        return -1;
    for (uint32_t i = uint32_t(index); i + 1 < count; ++i) {
        ellipdomain* t = items[i];
        items[i] = items[i + 1];
        items[i + 1] = t;
    }
    return index;
}

int domainlist::swap(int i, int j)
{
    if (bad_index(i, count) || bad_index(j, count))
        return -1;
    ellipdomain* t = items[i];
    items[i] = items[j];
    items[j] = t;
    return j;
}

void domainlist::clear()
{
    for (uint32_t i = 0; i < count; ++i)
        delete items[i];
    // slots_ keeps its value to match the array that is kept, so the next add reuses it.
    count = 0;
    names_.clear();
}

void domainlist::sort_by_size()
{
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (uint32_t i = 0; i + 1 < count; ++i) {
            // The strict comparison leaves equal lengths in place, which keeps the order stable
            // and lets the loop end.
            if (items[i + 1]->qbits() < items[i]->qbits()) {
                ellipdomain* t = items[i];
                items[i] = items[i + 1];
                items[i + 1] = t;
                exchanged = true;
            }
        }
    }
}

#pragma once
// The public-key list manager's changes, each one read of the whole public
// key list and one rewrite of both public lists through the one access
// (keystore/lists/list_store.h): the name list is regenerated from the key list's
// records, in key-list order. A key is picked by its ID (its first record):
// a position in the name list may name another key when the two lists are
// out of step.
#include "keystore/lists/list_store.h"

#include <vector>
#include <wx/string.h>

class ell_pubkey;

// Every record of the public key list, in file order, each coordinate in
// the number's own hex form. False after the first bad field's message
// ("Name read Error!", ...) or when the list cannot be read; out empty then.
bool setkylist(std::vector<stored_public_key>& out);

// Both public lists rewritten from keys, in order (all or nothing).
bool store_kylist(const std::vector<stored_public_key>& keys);

enum class list_move { up, down, top, bottom };

// 1 when the order was changed and stored; 0 otherwise (after "error,
// could not read keylist", "Error, Name not found???" or the edge message;
// silently for a list of fewer than two keys).
int move_public_key(const wxString& id, list_move how);

// Removes the first record of that ID. When cur_pubkey had that ID, the
// first other key becomes current; with none left, "warning messed up
// default key :-/" and cur_pubkey stays. 1 when removed.
int delete_public_key(const wxString& id);

// The stored key of that ID (its first record) into out; 0 when the list
// cannot be read or holds no such ID (after a message). Reads only.
int find_public_key(const wxString& id, stored_public_key& out);

// Writes that key as a ".pell" file at path, after the name checks of the
// export ("more than 800 byte Filename! ..."). 1 when written
// ("Public key exported to \n\n" + path).
int export_public_key(const wxString& id, const wxString& path);

// A checked ".pell" key appended to both public lists: the import's checks
// in order (the messages of each), then the one append. 1 when stored.
int import_public_pell(const wxString& path);

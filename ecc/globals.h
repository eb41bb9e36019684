#pragma once
// Process-wide values of the curve library: the current curve objects, built
// before main in this order (cur_domain, stretch_domain, the key records,
// then domain_list), and the key tray folder.
#include "ecc/domains/domainlist.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/keys/keyrecords.h"

#include <wx/string.h>

extern ellipdomain cur_domain;     // "p256r1" until the user picks another default
extern ellipdomain stretch_domain; // "p256r1"; the start-up sets "stretchdom_253"
extern ell_privkey cur_privkey;    // the start-up key (publicly known) until a real key is loaded
extern ell_pubkey cur_pubkey;      // the "Trivial" placeholder until another party's key is picked
extern ell_pubkey maint_pubkey;    // set by setup_maintainer_key
extern domainlist domain_list;     // empty until the domain-list file is read

// The key tray folder, with its trailing separator: exported public keys and
// domain files go here. Start-up resolves it; until then it is "key_tray/"
// relative to the working directory.
extern wxString key_tray_dir;

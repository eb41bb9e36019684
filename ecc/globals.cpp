// The process-wide curve objects, defined here in the order they are built.
#include "ecc/globals.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"

ellipdomain cur_domain;
ellipdomain stretch_domain;
// Built before the toolkit exists, so without the doubling worker (same point).
ell_privkey cur_privkey(startup_key_scalar, cur_domain, startup_key_label, startup_key_label, 0);
ell_pubkey cur_pubkey;
ell_pubkey maint_pubkey;
domainlist domain_list;

wxString key_tray_dir = translated("key_tray/");

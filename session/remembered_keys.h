#pragma once
// The key a dialog opens on: the remembered one (default_privkey_name,
// default_pubkey_name) when it is stored, else the first stored key, which is
// remembered from then on. No key stored: nothing changes and nothing is said
// (the dialog shows the placeholder and its buttons pick a key). 1 when
// loaded into cur_privkey or cur_pubkey.

int load_remembered_privkey();
int load_remembered_pubkey();

// Both, as a login does once the domain list is there: every dialog then
// opens on the remembered keys, not on the start-up key or the "Trivial"
// placeholder. A re-login after disarm loads the private key again.
void load_remembered_keys();

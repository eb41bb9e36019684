#pragma once
// The main window's start-up, as plain steps the frame runs in order (and
// tests run without a window). Every step that returns false is fatal: the
// frame then closes itself and runs no further step.
#include "keystore/globals.h"

#include <functional>
#include <wx/string.h>

class longnumber;

// Local mode (the flag file "x_secrets/local.flg" in the working folder):
// the relative folders are kept and HOME is never read. Otherwise the secrets
// folder and the key tray are looked up under HOME (first
// ".config/quorvant/", then the older ".quorvant/"), each on its own; a
// missing secrets folder is created 0700 (with missing parents) when the
// user agrees (ask_yes_no); so is a missing key tray, beside the secrets
// folder, and a user who declines picks one ("key_tray folder not found,
// select alternative!", ask_folder).
bool find_folders();

// The session placeholder into scratch and session_key, the stretch domain
// "stretchdom_253", the maintainer's key.
void set_placeholder_and_curves(longnumber& scratch, longnumber& session_key);

// True when the secrets folder holds a passphrase check file (the login
// road); false on a new installation (the first-run road).
bool has_passphrase_check_file();

// The pool before the login or first run. Login road: primed from the
// kernel alone, no file read (the file is under the user's key, not yet
// known). First-run road: the ordinary priming (the user picks a file),
// nothing stored yet. False when the pool could not be primed.
bool prime_pool_before_login(bool login_road);

// The pool after a login or first run that succeeded. Login road: the pool
// file is read under verified_key (the key the login checked), then written
// back, advanced, under session_key; missing or unreadable, the ordinary
// priming runs and stores under session_key. First-run road: the pool primed
// before is stored under session_key. False when priming failed.
bool settle_pool_after_login(bool login_road, const longnumber& verified_key, const longnumber& session_key);

// "settings.txt" when present.
void read_settings_if_present();

// The curve-domain list "ellipse_list.els": read when its MAC verifies under
// key, or when the maintainer's signature does (a new MAC first), or when the
// user accepts it in the domain alarm; the alarm's other answers fill
// domain_list with the built-in minimal lists and change no file. Without a
// list the built-in domains serve; the missing list is reported only when
// its MAC or maintainer signature file shows that one was made, never on a
// new installation.
void load_domain_list(const longnumber& key, bool new_installation = false);

// The pool saved under session_key, only while a session is logged in (never
// under the placeholder, the filler or an unchecked key): at shutdown, and
// after a passphrase change (the new key).
void save_pool_at_shutdown(bool logged_in, const longnumber& session_key);

// Paths in the secrets folder.
wxString secrets_file(const char* name);

// The pool's priming digest of a picked file: the file hash "Tolvas_lb" with
// block length 2011. The program installs it once at start.
void install_priming_hash();

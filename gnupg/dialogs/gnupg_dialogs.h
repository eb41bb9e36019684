#pragma once
// Puts the passphrase request on top of the installed asker, for GnuPG's
// passphrase questions (gpg_passphrase_caption), and makes the busy
// window (gpg_busy.h) its wait watcher. The program
// calls it once after the toolkit is up. The frame also hands its inactivity
// guard to set_gpg_session_guard (gpg_dialog_support.h); the menu items build
// gnupg_sign, gpg_verify, gpg_enc_dialog, gpg_dec_dialog, gpg_manag_priv and
// gpg_add_pub on the stack and show them modally.
void install_gnupg_dialogs();

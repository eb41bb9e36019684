#pragma once
// Makes the passphrase request the runner's passphrase source. The program
// calls it once after the toolkit is up.
void install_gnupg_dialogs();

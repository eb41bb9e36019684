/*
 * Builds the key tray folder's starting text during static initialisation.
 */
#include "ecc/key_tray.h"
#include "core/translate.h"

wxString key_tray_dir = translated("key_tray/");

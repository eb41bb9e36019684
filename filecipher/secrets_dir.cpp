/*
 * Holds the secrets folder's translated name, set when this global is initialised.
 */
#include "filecipher/secrets_dir.h"

#include "core/translate.h"

wxString secrets_dir = translated("x_secrets");

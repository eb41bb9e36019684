/*
 * Holds the constants the start-up key objects are built from and installs the maintainer's key.
 * The constants need no run-time initialisation, so constructors of global objects in other files
 * can read them. setup_maintainer_key copies stretch_domain's name, so that domain must be set
 * beforehand.
 */
#include "ecc/keys/current_objects.h"

#include "core/translate.h"
#include "ecc/globals.h"

const uint32_t startup_key_scalar = 73;
const char* const startup_key_label = "73";
const char* const placeholder_passphrase_word = "unarmed";

const char* const maintainer_point_x_hex =
    "11199fcc0769e441a290f8c43fa1f581c35c9b8b75ceae4e1179df7f9d854ef1";
const char* const maintainer_point_y_hex =
    "0b1c78fbdbabe7dfe092794a040e14132c924a3655d23d8a2864196035f2f8a7";
const char* const maintainer_key_id = "master_01";
const char* const maintainer_name = "Quorvant_maintainers";

int setup_maintainer_key()
{
    ellpoint point;
    point.x.from_hex(translated(maintainer_point_x_hex));
    point.y.from_hex(translated(maintainer_point_y_hex));
    point.neutral = 0;
    const wxString owner =
        translated("Program_Maintainer(") + translated(maintainer_name) + translated(")");
    return maint_pubkey.set(point, stretch_domain.name, translated(maintainer_key_id), owner);
}

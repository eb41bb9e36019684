#pragma once
// secret_files_locked lives with the key lists it governs.
#include "keystore/key_lists.h"

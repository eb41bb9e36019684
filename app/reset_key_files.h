#pragma once
// Fresh, empty key lists where a locked list is missing: the first run's
// blanking under the session key. A list present in any locked form (the
// public key list as "_cph" or "_c3") is never overwritten; only the missing
// one is written. Reached by no menu item.
bool reset_missing_key_files();

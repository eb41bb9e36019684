#pragma once
// Key-ID checks against the two name lists. Each list is read without being
// rewritten: unlocked with its locked form kept, scanned, and the plaintext
// removed again. An ID over 400 characters is cut in the caller's string
// (with an alert) and the check goes on with the cut ID. Comparison is on the
// UTF-8 bytes, exact and case-sensitive.

#include <wx/string.h>

// Bit 0: the private name list holds the ID; bit 1: the public one does;
// -1 when a list could not be read (refused like an ID in use).
int kid_usage(wxString& id, unsigned char report);

// 1 when that list does not hold the ID; 0 when it does or cannot be read.
int kid_free_pub(wxString& id, unsigned char report);
int kid_free_priv(wxString& id, unsigned char report);

#pragma once
// Which self-closing messages must wait for the user. A message that
// reports a refusal or a failure stays until it is closed: gone after two
// seconds, it is easily missed, and the user is left believing the work was
// done. Notes (progress, success, a warning the work goes on after, the
// echo of the user's own cancel) keep their display times.
//
// The program's messages name their gravity in their words ("error",
// "failed", "rejected", "could not", "does not exist", "aborting", ...), so
// the text decides; the table of every kind is in tests/core.
#include <wx/string.h>

bool reports_failure(const wxString& text);

// The display time a thrown message gets: 0 (stays until closed) for a
// failure, else the caller's.
int shown_seconds(const wxString& text, int seconds);

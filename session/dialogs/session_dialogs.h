#pragma once
// Connects the session's questions to their dialogs: the domain alarm
// (ask_domain_alarm) shows dom_mac without a parent, relogin shows mylogin
// without a parent, and the holder's-name question (ask_text) shows AskInput.
// The program and the dialog tests call it once after the toolkit is up.
void install_session_dialogs();

#pragma once
// Puts the real windows behind the question seam of pkcipher/pk_questions.h
// (Cap_Questn, AskInput, AskDialog, the toolkit's file selector and message
// box, LoadEllKey, ellky_load1), each only where no hook is set yet. The
// public-key cipher dialogs call it when they are built; calling it again
// does nothing more.
void install_pkcipher_dialogs();

#pragma once
// The main menu on the main window: the menu bar built from the command
// table, the 29 bindings in table order, the GnuPG group disabled (the
// start-up's three menu steps), and the openers of the dialogs that exist.
// The program calls it once before the main window is made; it also hands
// the inactivity guard to the GnuPG dialogs and the key dialogs.
#include "app/main_menu.h"

class harbinwellFrame;
class wxMenuItem;

void install_main_menu();
// The openers of the landed dialogs, into the command table.
void install_menu_openers();

// The window's id of an item, and the item itself (null without a menu bar).
int menu_item_id(menu_item item);
wxMenuItem* find_menu_item(harbinwellFrame& frame, menu_item item);

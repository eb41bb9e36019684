#pragma once
// Always on: every key-list access unlocks the list and locks it again.
extern unsigned char secret_files_locked;

#pragma once
// Numeric resource ids of the program. Named PNG images (IDR_PNG_...) are not defined here:
// they are found by their names.

// PNG images by number.
#define IDB_PNG_BACKSPACE       65122   // keypad backspace, 24 px
#define IDB_PNG_BACKSPACE_VGA   65123   // keypad backspace, 48 px

// String table: the program's texts use 50000-50136 and 65000-65030.
#define IDS_NO_PICTURE          50032
#define IDS_TAP_TO_TAKE_PICTURE 50033
#define IDS_ICONS_NOT_SAVED     51000   // event-code icons from the server not saved

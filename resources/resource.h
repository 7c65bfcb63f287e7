#pragma once
// Numeric resource ids of the program. Named PNG images (IDR_PNG_...) are not defined here:
// they are found by their names.

// PNG images by number.
#define IDB_PNG_BACKSPACE       65122   // keypad backspace, 24 px
#define IDB_PNG_BACKSPACE_VGA   65123   // keypad backspace, 48 px

// Bitmaps: the notification popup's icons (error, question, warning, information) side by
// side, 24 bits on white, for 96-dpi screens (32 px icons) and 192-dpi screens (64 px).
#define IDB_NOTIFICATION_ICONS      907
#define IDB_NOTIFICATION_ICONS_VGA  925

// String table: the program's texts use 50000-50136 and 65000-65030.
#define IDS_NO_PICTURE          50032
#define IDS_TAP_TO_TAKE_PICTURE 50033
#define IDS_ICONS_NOT_SAVED     51000   // event-code icons from the server not saved
#define IDS_DATA_NOT_RECEIVED   51001   // a payload of the server's stream refused

// Message boxes, message window and text entry.
#define IDS_SELECT_PROMPT       50014   // "<Select %s>", the choice list's first entry
#define IDS_CANCEL              50007
#define IDS_YES                 50008
#define IDS_NO                  50009
#define IDS_CHOICE_OK           50100
#define IDS_CHOICE_YES          50101
#define IDS_CHOICE_NO           50102
#define IDS_INFORMATION         50103
#define IDS_WARNING             50104
#define IDS_ERROR               50105

// The server's refusals at log-on.
#define IDS_LOGON_INVALID       50110
#define IDS_LOGON_NO_ACCESS     50111
#define IDS_LOGON_ERROR         50112

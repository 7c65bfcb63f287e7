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
#define IDS_HISTORY_ITEMS       50120   // "Items: %d", the package count of a history row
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

// The keypad: its question before a long value, and the keypad dialog's soft-key menu with
// its one command, the switch between digit and letter keys.
#define IDS_CONFIRM_QUANTITY    50017
#define IDR_MENU_KEYPAD         956
#define ID_KEYPAD_TOGGLE_LETTERS 1007

// The server's refusals at log-on.
#define IDS_LOGON_INVALID       50110
#define IDS_LOGON_NO_ACCESS     50111
#define IDS_LOGON_ERROR         50112

// The self-update: the two questions, and what the user is told when it cannot go on.
#define IDS_UPDATE_OPTIONAL     50005
#define IDS_UPDATE_MANDATORY    50006
#define IDS_UPDATER_REFUSED     51100   // an updater without the maker's signature, deleted
#define IDS_UPDATE_FAILED       51101   // the request or the copy could not be made

// The signature pad and dialog.
#define IDS_SIGNATURE_NO_SAVE_PATH  50000
#define IDS_SIGNATURE_NOT_SAVED     50001
#define IDS_SIGNATURE_INVALID       50002
#define IDS_SIGNATURE_NAME          50003   // "Name:", the name row's label
#define IDS_SIGNATURE_HINT          50004   // shown on the empty pad
#define IDS_NAME_REQUIRED           50050
#define IDS_CLEAR_SIGNATURE         50130
#define IDS_RESET                   50131

// Soft keys and labels that several dialogs share.
#define IDS_EMAIL_LABEL             50034
#define IDS_SAVE                    50055
#define IDS_CLOSE                   50056
#define IDS_MENU                    50057
#define IDS_SOFTKEY_CANCEL          50060

// The camera's failures, kept by the capture for its caller, and the picture view's text for
// a picture that can't be shown.
#define IDS_CAMERA_NO_SUPPORT       51200
#define IDS_CAMERA_OUT_OF_MEMORY    51201
#define IDS_CAMERA_INVALID_ARGS     51202
#define IDS_CAMERA_UNKNOWN_ERROR    51203   // "Unknown error: %d", the result as a signed decimal
#define IDS_PICTURE_ERROR           51204
// The titles of the pages that ask for one value of a registration.
#define IDS_PAGE_PACKAGE_NUMBER     51300
#define IDS_PAGE_WEIGHT             51301
#define IDS_PAGE_ROUTE_NUMBER       51302

// The navigation hand-off: the address dialog, the address selection and the unknown address.
#define IDS_NAVIGATE_TO             50019
#define IDS_SHOW_ON_MAP             50020
#define IDS_ADDRESS_STREET          50025
#define IDS_ADDRESS_NUMBER          50026
#define IDS_ADDRESS_POSTAL_CODE     50027
#define IDS_ADDRESS_CITY            50028
#define IDS_NAVIGATION              50063
#define IDS_SELECT_ADDRESS          50113
#define IDS_UNKNOWN_ADDRESS         50114
#define IDS_CANCEL_NAVIGATION       50115
#define IDS_EDIT_ADDRESS            50116
#define IDS_ADDRESS_TYPE            51400   // "Type", the type box's label
#define IDS_LONGITUDE               51401
#define IDS_LATITUDE                51402
#define IDS_TYPE_ADDRESS            51403   // the type box's entry for the address texts
#define IDS_TYPE_COORDINATES        51404

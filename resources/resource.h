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
// The toolbar's scroll arrows (left, then right, side by side; black on white, copied with
// SRCAND): 16 x 38 for 96-dpi screens and 32 x 76 for 192-dpi screens.
#define IDB_CONTAINER_ARROWS        906
#define IDB_CONTAINER_ARROWS_VGA    926

// The log-on page's soft-key menu: "Log on" (IDOK) and "Menu" with "Server settings",
// "Options" and "Cancel" (IDCANCEL).
#define IDM_LOGON               232
#define ID_SERVER_SETTINGS      32815
#define ID_OPTIONS              32816

// The main menu's toolbar commands.
#define ID_MENU_EXIT            32772
#define ID_MENU_HISTORY         32773
#define ID_MENU_CONNECT         32774
#define ID_MENU_GPS_STATUS      32778
#define ID_MENU_INSPECTION      32779
#define ID_MENU_ROUTE           32780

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

// Property rows, their editors and the list and date/time dialogs.
#define IDS_CLEAR                   50013
#define IDS_NONE                    50016   // "<None>", the empty choice of option lists
#define IDS_ENTER_TEXT              50018   // "<Enter text>", free text instead of an option
#define IDS_NO_MATCHES              50031
#define IDS_SIGNED                  50035
#define IDS_PICTURE_TAKEN           50036
#define IDS_NOT_AVAILABLE           50037
#define IDS_PICTURE                 50038
#define IDS_INVALID_DATE            50051
#define IDS_INVALID_TIME            50052
#define IDS_DELETE                  50126
#define IDS_NOW                     50135
#define IDS_TODAY                   50136
#define IDS_INVALID_EMAIL           51900
#define IDS_EDITOR_NOT_AVAILABLE    51901   // a row whose editor this program does not have
// Start-up, the log-on page and the settings pages.
#define IDS_USERNAME_EMPTY      65000
#define IDS_PASSWORD_EMPTY      65005
#define IDS_CLOCK_IN_PAST       52000   // "System time is in the past(%s) ..."
#define IDS_LOGON_USERNAME      52001
#define IDS_LOGON_PASSWORD      52002
#define IDS_LOGON_SAVE_PASSWORD 52003
#define IDS_LOGON_CAPTION       52004   // "Log on\nTARVEL mobile"
#define IDS_LOGON_VERSION       52005   // "v%s"
#define IDS_LOGON_NO_CONNECTION 52006
#define IDS_SERVER_IP           52010
#define IDS_SERVER_PORT         52011
#define IDS_SERVER_PORT_INVALID 52012   // a port that is not a number up to 65535
#define IDS_SCAN_NO_WARNING     52020
#define IDS_SCAN_ASK            52021
#define IDS_SCAN_REFUSE         52022
#define IDS_SCAN_QUESTION       52023

// The main menu and the location page.
#define IDS_UNSENT_ITEMS        52030   // "Unsent items: %d"
#define IDS_TOOL_CONNECT        52031
#define IDS_TOOL_DISCONNECT     52032
#define IDS_TOOL_HISTORY        52033
#define IDS_TOOL_INSPECTION     52034
#define IDS_TOOL_ROUTE          52035
#define IDS_TOOL_GPS_STATUS     52036
#define IDS_TOOL_EXIT           52037
#define IDS_SELECT_LOCATION     52040
#define IDS_NO_LOCATIONS        52041

// A registration that the queue refused: kept, and the user told.
#define IDS_REGISTRATION_NOT_QUEUED 52050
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

// The package page and the registration history.
#define IDS_PACKAGES_TITLE          51600   // "Items (%d)", the number of packages
#define IDS_PACKAGES_EMPTY          51601
#define IDS_PACKAGES_MANUAL         51602
#define IDS_PACKAGES_FINISH         51603
#define IDS_PACKAGE_WEIGHT_VALUE    51604   // "%.2f kg, %s": the weight and the value's text
#define IDS_PACKAGE_WEIGHT          51605   // "%.2f kg"
#define IDS_HISTORY_TITLE           51606
#define IDS_HISTORY_EMPTY           51607
// The package page's "Manual" button.
#define IDC_PACKAGES_MANUAL         33897
// The GPS status page.
#define IDS_GPS_STATUS              51500   // the page's title
#define IDS_GPS_SIGNAL_QUALITY      51501
#define IDS_GPS_LATITUDE            51502
#define IDS_GPS_LONGITUDE           51503
#define IDS_GPS_AGE                 51504
#define IDS_GPS_NO_SIGNAL           51505
#define IDS_GPS_NOT_AVAILABLE       51506
#define IDS_GPS_GOOD                51507   // "Good (%d)", the satellites in use
#define IDS_GPS_POOR                51508   // "Poor (%d)"
#define IDS_GPS_AGE_MINUTES         51509   // "%d min"
#define IDS_GPS_ENABLE              51510
#define IDS_GPS_DISABLE             51511
// Inspection control and its article pages.
#define IDS_INSPECTION_TITLE        51520
#define IDS_INSPECTION_ROUTE_LABEL  51521   // "Avgangsnr.", the departure's number
#define IDS_INSPECTION_NO_ARTICLES  51522
#define IDS_INSPECTION_ADD_ARTICLE  51523
#define IDS_INSPECTION_FINISH       51524
#define IDS_INSPECTION_ASK_FINISH   51525
#define IDS_INSPECTION_NEED_ROUTE   51526
#define IDS_INSPECTION_NEED_ARTICLE 51527
#define IDS_INSPECTION_ASK_DISCARD  51528   // the back key on a started inspection
#define IDS_ARTICLE_COUNT_TITLE     51529
#define IDS_SELECT_ARTICLE_TITLE    51530
#define IDS_DOCUMENT_NOT_QUEUED     51531   // the queue refused a finished workflow's document
// Driver route.
#define IDS_ROUTE_TITLE             51540   // "Return assignment"
#define IDS_ROUTE_DRIVER_ID         51541   // "Sjåfør ID"
#define IDS_ROUTE_ROUTE_ID          51542   // "Rute ID"
#define IDS_ROUTE_SCAN_PACKAGES     51543
#define IDS_ROUTE_ASK_DELETE        51544   // "Do you want to delete: '%s'?", the barcode
#define IDS_ROUTE_ASK_DISCARD       51545   // the back key on a started route
#define IDS_ROUTE_BAD_ID            51546   // "%s must be up to 10 digits.", the field's caption
#define IDS_BACK                    51547
// The event registration: the duplicate-barcode policy, deleting a package, the custom
// location and the free-text value, the signature, and what stops a finish.
#define IDM_OK                      227     // the text dialogs' soft-key menu, one item "OK" (IDOK)
#define IDS_REG_ASK_DUPLICATE       51700
#define IDS_REG_DUPLICATE_REFUSED   51701
#define IDS_REG_ASK_DELETE          51702   // "Do you want to delete: '%s'?", the barcode
#define IDS_REG_LOCATION_TITLE      51703   // "Location", the custom location's dialog
#define IDS_REG_SIGNATURE_TITLE     51704
#define IDS_REG_ASK_DISCARD         51705   // the back key on a package page with work in it
#define IDS_REG_PICTURE_UNREADABLE  51706   // "...'%s'...", the package's barcode
#define IDS_REG_SIGNATURE_UNREADABLE 51707
#define IDS_REG_PICTURE_NOT_SAVED   51708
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

// The updater's texts (updater.rc).
#pragma once

// Numbers the texts that LoadText fetches by these values, which must stay distinct and match the
// entries in updater.rc.
#define IDS_CANNOT_OPEN         100
#define IDS_DOWNLOADING         101
#define IDS_DOWNLOAD_FAILED     102
#define IDS_INSTALLING          103
#define IDS_STARTING            104
#define IDS_STARTING_PROGRAM    105
#define IDS_INSTALL_FAILED      106
#define IDS_NOT_SIGNED          107
#define IDS_NO_ADDRESS          108
#define IDS_DOWNLOAD_ERROR      109

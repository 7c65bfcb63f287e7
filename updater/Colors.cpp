/*
 * Looks the colour up at each call and keeps no copy.
 */
#include "updater/Colors.h"

COLORREF GetButtonFaceColor()
{
    return ::GetSysColor(COLOR_BTNFACE);
}

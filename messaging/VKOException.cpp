/*
 * Supplies the MFC run-time class data for the reader exceptions.
 */
#include "messaging/VKOException.h"

IMPLEMENT_DYNAMIC(CVKOException, CObject)
IMPLEMENT_DYNAMIC(CIOException, CVKOException)
IMPLEMENT_DYNAMIC(CParseException, CVKOException)

/*
 * Each call resets the idle timer once, so lengthy work must repeat it.
 */
#include "cepower.h"

void WINAPI SystemIdleTimerReset()
{
    SetThreadExecutionState(ES_SYSTEM_REQUIRED);
}

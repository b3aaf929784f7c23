/*
 * Passes each progress call to the shown dialog first and only then asks the stop callback. So the
 * latest step is shown before WorkStopped is thrown.
 */
#include "ui/logic/stoppable_progress.h"

void StoppableProgress::checkStop() const
{
    if (stopRequested_ && stopRequested_())
        throw WorkStopped();
}

void StoppableProgress::SetRange(unsigned total)
{
    shown_.SetRange(total);
    checkStop();
}

void StoppableProgress::SetPos(unsigned position)
{
    shown_.SetPos(position);
    checkStop();
}

void StoppableProgress::Step()
{
    shown_.Step();
    checkStop();
}

void StoppableProgress::SetText(int kind)
{
    shown_.SetText(kind);
    checkStop();
}

#include "ui/logic/app_shutdown.h"

void runShutdown(AppShutdownSteps &steps)
{
    steps.dumpProfiler();
    steps.log("Saving preferences...");
    steps.savePreferences();
    steps.log("Cleaning up XML parser...");
    steps.cleanUpXmlParser();
    steps.endSingleInstance();
    steps.log(kShutdownLastLine);
    steps.closeLog();
}

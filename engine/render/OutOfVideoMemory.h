// Where display code reports that video memory ran out. The engine-services
// object installs the handler that switches the display to its low-memory mode;
// until one is installed a report is only logged.
#pragma once

#include <functional>

void SetOutOfVideoMemoryHandler(std::function<void()> handler);
// Calls the handler (main thread).
void ReportOutOfVideoMemory();

// The log's folder, joined with the system's separator.
#include "filter/log_folder.h"

#include "platform/win32.h"

Text InstanceName;

Text LogFolderFor(const Text& dataFolder, const Text& instance) {
    Text folder = instance.empty() ? Text("WSJT-X") : "WSJT-X - " + instance;
    return dataFolder + PathSeparator + folder + PathSeparator;
}

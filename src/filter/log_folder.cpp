// The log's folder, in the separator that the LOCALAPPDATA value uses.
#include "filter/log_folder.h"

Text LogFolderFor(const Text& localAppData) {
    bool slashes = localAppData.find('/') != Text::npos && localAppData.find('\\') == Text::npos;
    const char* separator = slashes ? "/" : "\\";
    return localAppData + separator + "WSJT-X" + separator;
}
